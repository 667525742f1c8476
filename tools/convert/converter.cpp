// One picture after another: check, decode, crop, grade, save.
#include "converter.h"

#include <QBuffer>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <cstdio>
#include <ctime>

#include "calcfile/pipeline.h"
#include "picture.h"

namespace convert {

namespace {

void Report(const QString& file, const QString& message) {
  std::fprintf(stderr, "%s: %s\n", qPrintable(file), qPrintable(message));
}

bool WriteAtomically(const QString& path, const void* data, std::size_t size) {
  return calcfile::WriteFileAtomically(QFile::encodeName(path).toStdString(),
                                       static_cast<const std::uint8_t*>(data), size);
}

QString OutputPath(const Options& options, const QString& picturePath) {
  if (!options.outputIsFolder) return options.output;
  QString folder = options.output;
  if (!folder.endsWith('/')) folder += '/';
  const std::string_view extension = options.calculator->extension;
  return folder + QFileInfo(picturePath).completeBaseName() + "." +
         QString::fromUtf8(extension.data(), qsizetype(extension.size()));
}

bool ConvertOne(const Options& options, const calcfile::ProgramTemplate& loaded,
                const QString& picturePath) {
  QImage image;
  QStringList messages;
  if (!LoadAcceptedPicture(picturePath, image, messages)) {
    for (const QString& m : messages) Report(picturePath, m);
    return false;
  }

  Region region = options.region;
  if (options.entire) {
    region = {0, 0, image.width(), image.height()};
  } else if (qint64(region.x) + region.width > image.width() ||
             qint64(region.y) + region.height > image.height()) {
    Report(picturePath, QStringLiteral("the region %1,%2,%3,%4 does not lie inside the picture "
                                       "(%5x%6)")
                            .arg(region.x)
                            .arg(region.y)
                            .arg(region.width)
                            .arg(region.height)
                            .arg(image.width())
                            .arg(image.height()));
    return false;
  }

  // Only the region is flattened, so a small crop of a large picture is cheap.
  const QImage rgb =
      picture::FlattenToRgb888(image, QRect(region.x, region.y, region.width, region.height));

  // Each save starts from the template as loaded, as a fresh run of the tool.
  calcfile::ProgramTemplate tpl = loaded;
  calcfile::LevelGrid levels;
  calcfile::PlaneSet planes;
  const std::uint32_t seed =
      options.seed ? *options.seed : static_cast<std::uint32_t>(std::time(nullptr));
  // The region was checked above and the options on parsing, so nothing is
  // refused here but settings beyond the calculator's limits.
  if (!calcfile::MakeProgram(
          {rgb.constBits(), rgb.width(), rgb.height(), std::size_t(rgb.bytesPerLine())},
          {0, 0, rgb.width(), rgb.height()}, options.thresholds, options.settings, seed, tpl,
          levels, planes)) {
    Report(picturePath, "the settings lie outside the calculator's limits");
    return false;
  }

  const QString output = OutputPath(options, picturePath);
  if (!WriteAtomically(output, tpl.bytes, tpl.size())) {
    Report(output, "Error writing file");
    return false;
  }

  if (!options.preview.isEmpty()) {
    QByteArray png;
    QBuffer buffer(&png);
    buffer.open(QIODevice::WriteOnly);
    if (!PreviewImage(levels).save(&buffer, "PNG") ||
        !WriteAtomically(options.preview, png.constData(), std::size_t(png.size()))) {
      Report(options.preview, "Error writing file");
      return false;
    }
  }
  return true;
}

}  // namespace

QString FindTemplate(const QString& given, const calcfile::Calculator& calculator) {
  if (!given.isEmpty()) return given;
  const QString name =
      QString::fromUtf8(calculator.templateName.data(), qsizetype(calculator.templateName.size()));
  const QString exeDir = QFileInfo(QFile::symLinkTarget("/proc/self/exe")).absolutePath();
  const QStringList candidates = {name, exeDir + "/" + name, exeDir + "/../share/quorvane/" + name};
  for (const QString& c : candidates)
    if (QFileInfo(c).isFile()) return QDir::cleanPath(c);
  return name;
}

bool LoadAcceptedPicture(const QString& path, QImage& decoded, QStringList& messages) {
  // The size as the file system records it, 0 when the file is missing.
  if (QFileInfo(path).size() > picture::kMaxFileBytes) {
    messages << "Too large Image";
    return false;
  }
  QString error;
  if (!picture::DecodePicture(path, picture::Format::AnyReadable, decoded, error)) {
    messages << error;
    return false;
  }
  const int w = decoded.width(), h = decoded.height();
  if (w > picture::kMaxWidth || h > picture::kMaxHeight)
    messages << "Too large Image (max 700x550)";
  if (h < picture::kMinHeight || w < picture::kMinWidth) messages << "Too small Image (min 96x64)";
  return messages.isEmpty();
}

QImage PreviewImage(const calcfile::LevelGrid& levels) {
  QImage preview(calcfile::kCaptureWidth, calcfile::kCaptureHeight, QImage::Format_Grayscale8);
  for (int y = 0; y < calcfile::kCaptureHeight; ++y) {
    uchar* row = preview.scanLine(y);
    for (int x = 0; x < calcfile::kCaptureWidth; ++x)
      row[x] = calcfile::kGreyPalette[levels[y / 2][x / 2]];
  }
  return preview;
}

int Run(const Options& options) {
  const QString templatePath = FindTemplate(options.templatePath, *options.calculator);
  calcfile::ProgramTemplate loaded;
  if (!calcfile::LoadTemplate(QFile::encodeName(templatePath).toStdString(), *options.calculator,
                              loaded)) {
    Report(templatePath, "Error in data");
    return kExitFailed;
  }
  bool allWritten = true;
  for (const QString& picturePath : options.pictures)
    allWritten = ConvertOne(options, loaded, picturePath) && allWritten;
  return allWritten ? kExitOk : kExitFailed;
}

}  // namespace convert
