// One picture after another: check, decode, crop, grade, save.
#include "converter.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <QBuffer>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <cstdio>
#include <ctime>

#include "calcfile/data_files.h"
#include "calcfile/pipeline.h"
#include "file_names.h"
#include "picture.h"

namespace convert {

namespace {

// Names keep their bytes on the way out, as they came in.
void Report(const QString& file, const QString& message) {
  const QByteArray line = FileNameBytes(file + ": " + message + "\n");
  std::fwrite(line.constData(), 1, std::size_t(line.size()), stderr);
}

bool WriteAtomically(const QString& path, const void* data, std::size_t size) {
  std::string reason;
  if (calcfile::WriteFileAtomically(FileNameBytes(path).toStdString(),
                                    static_cast<const std::uint8_t*>(data), size, &reason))
    return true;
  Report(path, QStringLiteral("Error writing file: %1").arg(QString::fromLocal8Bit(reason)));
  return false;
}

}  // namespace

QString OutputPath(const Options& options, const QString& picturePath) {
  if (!options.outputIsFolder) return options.output;
  QString folder = options.output;
  if (!folder.endsWith('/')) folder += '/';
  return folder + QFileInfo(picturePath).completeBaseName() + ".83p";
}

namespace {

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
  calcfile::MakeProgram(
      {rgb.constBits(), rgb.width(), rgb.height(), std::size_t(rgb.bytesPerLine())},
      {0, 0, rgb.width(), rgb.height()}, options.thresholds, options.settings, seed, tpl, levels,
      planes);

  const QString output = OutputPath(options, picturePath);
  if (!WriteAtomically(output, tpl.bytes, calcfile::kFileSize)) return false;

  if (!options.preview.isEmpty()) {
    QByteArray png;
    QBuffer buffer(&png);
    buffer.open(QIODevice::WriteOnly);
    if (!PreviewImage(levels).save(&buffer, "PNG")) {
      Report(options.preview, "Error writing file");
      return false;
    }
    if (!WriteAtomically(options.preview, png.constData(), std::size_t(png.size()))) return false;
  }
  return true;
}

}  // namespace

QString FindTemplate(const QString& given) {
  if (!given.isEmpty()) return given;
  // The desktop tool's lookup; never the current folder. When no folder has
  // it, the bare name only names it in the message: it is not opened.
  const std::string found = calcfile::FindDataFile("config.dat");
  return found.empty() ? QString() : QDir::cleanPath(QFile::decodeName(found.c_str()));
}

bool LoadAcceptedPicture(const QString& path, QImage& decoded, QStringList& messages) {
  // Opened here by the bytes of its name, without waiting on a pipe; the
  // decoder reads the open file through /proc/self/fd.
  const int fd = ::open(FileNameBytes(path).constData(), O_RDONLY | O_NONBLOCK | O_CLOEXEC);
  if (fd < 0) {
    messages << QStringLiteral("Cannot open file %1").arg(path);
    return false;
  }
  struct stat st {};
  QString error;
  if (::fstat(fd, &st) != 0 || !S_ISREG(st.st_mode)) {
    messages << QStringLiteral("Cannot open file %1: not a regular file").arg(path);
  } else if (st.st_size > picture::kMaxFileBytes) {
    messages << "Too large Image";
  } else if (!picture::DecodePicture(QStringLiteral("/proc/self/fd/%1").arg(fd),
                                     picture::Format::AnyReadable, decoded, error)) {
    messages << error;
  }
  ::close(fd);
  if (!messages.isEmpty()) return false;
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
  const QString templatePath = FindTemplate(options.templatePath);
  calcfile::ProgramTemplate loaded;
  if (templatePath.isEmpty() ||
      !calcfile::LoadTemplate(FileNameBytes(templatePath).toStdString(), loaded)) {
    Report(templatePath.isEmpty() ? QStringLiteral("config.dat") : templatePath, "Error in data");
    return kExitFailed;
  }
  bool allWritten = true;
  for (const QString& picturePath : options.pictures)
    allWritten = ConvertOne(options, loaded, picturePath) && allWritten;
  return allWritten ? kExitOk : kExitFailed;
}

}  // namespace convert
