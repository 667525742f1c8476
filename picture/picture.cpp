// Picture decoding: the file is opened, its header checked for a sane size,
// and only then decoded by Qt's image reader and flattened to RGB888.
#include "picture.h"

#include <QFile>
#include <QFileInfo>
#include <QImageReader>
#include <cstring>

namespace picture {

namespace {

const char kNotValid[] = "Bitmap image is not valid";

// Little-endian fields of a header held in memory.
quint32 ReadU32(const uchar* p) {
  return quint32(p[0]) | quint32(p[1]) << 8 | quint32(p[2]) << 16 | quint32(p[3]) << 24;
}
quint16 ReadU16(const uchar* p) {
  return quint16(p[0] | p[1] << 8);
}

calcfile::Error Refuse(const QString& message) {
  return calcfile::Fail(message.toStdString());
}

calcfile::Error TooLarge(qint64 width, qint64 height) {
  return Refuse(
      QStringLiteral("The picture is too large to load (%1x%2 pixels)").arg(width).arg(height));
}

bool SizeIsSane(qint64 width, qint64 height) {
  return DecodeSizeIsSane(width, height);
}

// Reads the BMP file header and the start of the info header, and refuses a
// picture whose claimed size is absurd or whose uncompressed pixel rows could
// not fit in the file.
calcfile::Status CheckBmpHeader(const QByteArray& head, qint64 fileSize) {
  // File header (14 bytes) and the info header's size, width and height.
  if (head.size() < 26) return calcfile::Fail(kNotValid);
  const auto* p = reinterpret_cast<const uchar*>(head.constData());
  const quint32 infoSize = ReadU32(p + 14);
  qint64 width = 0, height = 0;
  int bitCount = 0;
  quint32 compression = 0;
  if (infoSize == 12) {  // OS/2 1.x core header: unsigned 16-bit sizes
    width = ReadU16(p + 18);
    height = ReadU16(p + 20);
    bitCount = ReadU16(p + 24);
  } else if (infoSize >= 16 && head.size() >= 30) {
    width = qint32(ReadU32(p + 18));
    height = qint32(ReadU32(p + 22));
    bitCount = ReadU16(p + 28);
    if (infoSize >= 20 && head.size() >= 34) compression = ReadU32(p + 30);
  } else {
    return calcfile::Fail(kNotValid);
  }
  if (height < 0) height = -height;  // a negative height marks top-down rows
  if (width <= 0 || height == 0 || bitCount == 0 || bitCount > 64) return calcfile::Fail(kNotValid);
  if (!SizeIsSane(width, height)) return TooLarge(width, height);
  // Uncompressed rows (plain or bit fields) are stored in full, padded to
  // four bytes; a file too short for them is damaged.
  const bool uncompressed = compression == 0 || compression == 3 || compression == 6;
  if (uncompressed) {
    const qint64 stride = (width * bitCount + 31) / 32 * 4;
    if (stride * height > fileSize)
      return calcfile::Fail(std::string(kNotValid) + ": the file is shorter than its picture data");
  }
  return {};
}

}  // namespace

QImage FlattenToRgb888(const QImage& decoded, const QRect& part) {
  const QImage piece = part == decoded.rect() ? decoded : decoded.copy(part);
  if (!piece.hasAlphaChannel()) return piece.convertToFormat(QImage::Format_RGB888);
  const QImage argb = piece.convertToFormat(QImage::Format_ARGB32);
  QImage out(argb.size(), QImage::Format_RGB888);
  for (int y = 0; y < argb.height(); ++y) {
    const auto* src = reinterpret_cast<const QRgb*>(argb.constScanLine(y));
    uchar* dst = out.scanLine(y);
    for (int x = 0; x < argb.width(); ++x) {
      const QRgb c = src[x];
      const int a = qAlpha(c);
      const int white = 255 * (255 - a);
      *dst++ = uchar((qRed(c) * a + white + 127) / 255);
      *dst++ = uchar((qGreen(c) * a + white + 127) / 255);
      *dst++ = uchar((qBlue(c) * a + white + 127) / 255);
    }
  }
  return out;
}

calcfile::Result<QImage> DecodePicture(const QString& path, Format format) {
  QFile file(path);
  if (QFileInfo(path).isDir() || !file.open(QIODevice::ReadOnly))
    return Refuse(QStringLiteral("Cannot open file %1").arg(path));
  const QByteArray head = file.peek(64);
  const bool isBmp = head.startsWith("BM");
  if (format == Format::BmpOnly && !isBmp) return calcfile::Fail(kNotValid);
  if (isBmp)
    if (calcfile::Status sane = CheckBmpHeader(head, file.size()); !sane) return sane.error();

  QImageReader reader(&file, isBmp ? QByteArray("bmp") : QByteArray());
  // A BMP goes straight to the built-in reader, without asking the plugins.
  reader.setAutoDetectImageFormat(!isBmp);
  reader.setAllocationLimit(kAllocationLimitMb);
  if (!isBmp) {
    if (!reader.canRead()) return calcfile::Fail("The picture format is not supported");
    const QSize size = reader.size();
    if (size.isValid() && !SizeIsSane(size.width(), size.height()))
      return TooLarge(size.width(), size.height());
  }

  QImage image;
  if (!reader.read(&image) || image.isNull()) {
    const QString why = reader.errorString();
    return Refuse(isBmp ? QStringLiteral("%1: %2").arg(QLatin1String(kNotValid), why)
                        : QStringLiteral("The picture data is damaged: %1").arg(why));
  }
  return image;
}

calcfile::Result<QImage> LoadPicture(const QString& path, Format format) {
  calcfile::Result<QImage> decoded = DecodePicture(path, format);
  if (!decoded) return decoded;
  return FlattenToRgb888(*decoded, decoded->rect());
}

}  // namespace picture
