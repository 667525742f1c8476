// The converter's Qt-linked module: the desktop tool's picture decoder, the
// pixels of a region of what it decoded, and the preview as PNG.
#include "qt_decoder.h"

#include <QBuffer>
#include <QFile>
#include <QImage>
#include <QtGlobal>
#include <cstdio>

#include "picture.h"

namespace convert {

class QtPicture {
 public:
  QImage decoded;  // in the reader's own format
  QImage region;   // the last region asked for, as RGB888
};

namespace {

calcfile::Result<QtPicture*> Decode(const std::string& path, int& width, int& height) {
  calcfile::Result<QImage> decoded =
      picture::DecodePicture(QFile::decodeName(path.c_str()), picture::Format::AnyReadable);
  if (!decoded) return decoded.error();
  auto picture = new QtPicture;
  picture->decoded = std::move(*decoded);
  width = picture->decoded.width();
  height = picture->decoded.height();
  return picture;
}

calcfile::RgbPixels Region(QtPicture* picture, const calcfile::Region& region) {
  // Only the region is flattened, so a small crop of a large picture is cheap.
  picture->region = picture::FlattenToRgb888(
      picture->decoded, QRect(region.x, region.y, region.width, region.height));
  const QImage& rgb = picture->region;
  return {rgb.constBits(), rgb.width(), rgb.height(), std::size_t(rgb.bytesPerLine())};
}

void Release(QtPicture* picture) {
  delete picture;
}

// Each level cell a 2x2 square of its palette grey.
calcfile::Result<std::string> PreviewPng(const calcfile::LevelGrid& levels) {
  const std::vector<std::uint8_t> greys = calcfile::PaintLevels(levels, 2);
  const QImage preview(greys.data(), 2 * calcfile::kScreenWidth, 2 * calcfile::kScreenHeight,
                       2 * calcfile::kScreenWidth, QImage::Format_Grayscale8);
  QByteArray bytes;
  QBuffer buffer(&bytes);
  buffer.open(QIODevice::WriteOnly);
  if (!preview.save(&buffer, "PNG")) return calcfile::Fail("the preview cannot be encoded as PNG");
  return std::string(bytes.constData(), std::size_t(bytes.size()));
}

// Qt's own warnings about a picture it decodes ("QImage::setColor: Index out
// of bound") speak of Qt's insides, not of the user's files: each picture's
// fate is told by the tool's own messages, so they are kept out.
void QuietQtMessages(QtMsgType type, const QMessageLogContext&, const QString& message) {
  if (type == QtCriticalMsg || type == QtFatalMsg)
    std::fprintf(stderr, "quorvane-convert: %s\n", qPrintable(message));
}

const QtDecoder kDecoder = {Decode, Region, Release, PreviewPng};

}  // namespace

}  // namespace convert

extern "C" __attribute__((visibility("default"))) const convert::QtDecoder*
quorvane_convert_qt_decoder() {
  qInstallMessageHandler(convert::QuietQtMessages);
  return &convert::kDecoder;
}
