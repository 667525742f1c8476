// The small BMP reader against Qt's reader: every picture it takes must give
// the same capture, and so the same levels, as the Qt decoder gives.
#include "bmp_reader.h"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <unistd.h>

#include <QBuffer>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QImage>
#include <QTemporaryDir>
#include <cstring>
#include <random>

#include "calcfile/pipeline.h"
#include "picture.h"
#include "tests/corpus_dir.h"

namespace {

const QString kSuite = corpus::Dir();

// What the gradings keep of a region: its capture and its light.
struct Capture {
  calcfile::RegionSample sample;
};

// The sample of a region as the Qt decoder gives it; false when Qt refuses
// the file.
bool QtCapture(const QString& path, const QRect& region, QSize& size, Capture& out) {
  const calcfile::Result<QImage> decodedOrWhy =
      picture::DecodePicture(path, picture::Format::AnyReadable);
  if (!decodedOrWhy) return false;
  const QImage& decoded = *decodedOrWhy;
  size = decoded.size();
  const QRect part = region.isNull() ? decoded.rect() : region;
  if (!decoded.rect().contains(part)) return false;
  const QImage rgb = picture::FlattenToRgb888(decoded, part);
  calcfile::PixelsSource rows(
      {rgb.constBits(), rgb.width(), rgb.height(), std::size_t(rgb.bytesPerLine())},
      {0, 0, rgb.width(), rgb.height()});
  return bool(calcfile::SampleRegionForEveryGrading(rows, out.sample));
}

// What the small reader makes of the file at path, read from the file itself.
enum class Fast { Declined, Sampled };
Fast FastCapture(const QString& path, const QRect& region, QSize& size, Capture& out) {
  const int fd = ::open(QFile::encodeName(path).constData(), O_RDONLY | O_CLOEXEC);
  if (fd < 0) return Fast::Declined;
  const picture::FileSource source(fd, std::uint64_t(QFileInfo(path).size()));
  picture::BmpLayout layout;
  Fast result = Fast::Declined;
  if (picture::ReadBmpLayout(source, layout)) {
    size = QSize(layout.width, layout.height);
    const QRect part = region.isNull() ? QRect(0, 0, layout.width, layout.height) : region;
    picture::BmpRegionSource rows(source, layout,
                                  {part.x(), part.y(), part.width(), part.height()});
    if (calcfile::SampleRegionForEveryGrading(rows, out.sample)) result = Fast::Sampled;
  }
  ::close(fd);
  return result;
}

// Regions to compare: the whole picture and an off-centre part of it.
QList<QRect> RegionsOf(const QSize& size) {
  QList<QRect> regions = {QRect()};
  if (size.width() > 8 && size.height() > 6)
    regions << QRect(size.width() / 4, size.height() / 3, size.width() / 2 + 1,
                     size.height() / 2 + 1);
  return regions;
}

// Checks one file: when the small reader samples it, Qt decodes it to the
// same size and the same captures. Returns whether the small reader took it.
bool ExpectSameAsQt(const QString& path) {
  bool taken = false;
  QSize fastSize;
  Capture probe;
  if (FastCapture(path, QRect(), fastSize, probe) == Fast::Declined) return false;
  for (const QRect& region : RegionsOf(fastSize)) {
    Capture fast, qt;
    QSize qtSize;
    const Fast got = FastCapture(path, region, fastSize, fast);
    EXPECT_EQ(got, Fast::Sampled) << path.toStdString();
    EXPECT_TRUE(QtCapture(path, region, qtSize, qt))
        << path.toStdString() << ": Qt refuses what the small reader takes";
    EXPECT_EQ(qtSize, fastSize) << path.toStdString();
    const std::string where = path.toStdString() + ", region " + std::to_string(region.x()) + "," +
                              std::to_string(region.y()) + "," + std::to_string(region.width()) +
                              "," + std::to_string(region.height());
    EXPECT_EQ(std::memcmp(fast.sample.capture, qt.sample.capture, sizeof(calcfile::RgbCapture)), 0)
        << where;
    EXPECT_EQ(std::memcmp(fast.sample.light, qt.sample.light, sizeof(calcfile::LightGrid)), 0)
        << where;
    taken = true;
  }
  return taken;
}

QStringList CorpusFiles(const QString& folder) {
  QStringList paths;
  for (const QString& name :
       QDir(kSuite + "/" + folder).entryList({"*.bmp"}, QDir::Files, QDir::Name))
    paths << kSuite + "/" + folder + "/" + name;
  return paths;
}

#define SKIP_WITHOUT_CORPUS() \
  if (!corpus::Present()) GTEST_SKIP() << corpus::MissingLine().toStdString()

class BmpReaderCorpus : public ::testing::TestWithParam<const char*> {};

// Good and questionable files: whatever the small reader takes, it reads as
// Qt does; bad files: it declines them or reads them as Qt does.
TEST_P(BmpReaderCorpus, SameCaptureAsQt) {
  SKIP_WITHOUT_CORPUS();
  const QStringList files = CorpusFiles(GetParam());
  ASSERT_FALSE(files.isEmpty());
  for (const QString& path : files) ExpectSameAsQt(path);
}

INSTANTIATE_TEST_SUITE_P(Folders, BmpReaderCorpus, ::testing::Values("g", "q", "b"));

// The layouts the small reader exists for are really read by it.
TEST(BmpReader, TakesTheCommonCorpusLayouts) {
  SKIP_WITHOUT_CORPUS();
  for (const char* name :
       {"pal1.bmp", "pal1wb.bmp", "pal4.bmp", "pal8.bmp", "pal8-0.bmp", "pal8topdown.bmp",
        "pal8v4.bmp", "pal8v5.bmp", "pal8w125.bmp", "rgb24.bmp", "rgb24pal.bmp", "rgb32.bmp"})
    EXPECT_TRUE(ExpectSameAsQt(kSuite + "/g/" + name)) << name << " was declined";
}

// Files it must leave to Qt: compressed, bit fields, 16-bit, odd headers,
// colours beyond the palette, pixel data cut short.
TEST(BmpReader, DeclinesWhatItDoesNotCover) {
  SKIP_WITHOUT_CORPUS();
  for (const char* name : {"g/pal4rle.bmp", "g/pal8rle.bmp", "g/rgb16.bmp", "g/rgb32bf.bmp",
                           "g/pal8os2.bmp", "q/rgba32h56.bmp", "b/pal8badindex.bmp",
                           "b/shortfile.bmp", "b/reallybig.bmp", "b/badplanes.bmp"}) {
    QSize size;
    Capture capture;
    EXPECT_EQ(FastCapture(kSuite + "/" + name, QRect(), size, capture), Fast::Declined) << name;
  }
}

// Our own pictures in the layouts Qt writes, at awkward sizes, with random
// pixels, so that every sampled column and row is checked.
TEST(BmpReader, OwnPicturesSameAsQt) {
  QTemporaryDir dir;
  ASSERT_TRUE(dir.isValid());
  std::mt19937 random(7);
  const struct {
    QImage::Format format;
    int width, height;
  } cases[] = {
      {QImage::Format_RGB32, 700, 550}, {QImage::Format_RGB32, 97, 65},
      {QImage::Format_RGB888, 301, 77}, {QImage::Format_Indexed8, 131, 200},
      {QImage::Format_Mono, 99, 67},    {QImage::Format_Mono, 700, 550},
  };
  for (const auto& c : cases) {
    QImage image(c.width, c.height, c.format);
    if (c.format == QImage::Format_Indexed8 || c.format == QImage::Format_Mono) {
      const int colors = c.format == QImage::Format_Mono ? 2 : 256;
      image.setColorCount(colors);
      for (int i = 0; i < colors; ++i) image.setColor(i, qRgb(random() & 255, random() & 255, i));
      for (int y = 0; y < c.height; ++y)
        for (int x = 0; x < c.width; ++x) image.setPixel(x, y, random() % colors);
    } else {
      for (int y = 0; y < c.height; ++y)
        for (int x = 0; x < c.width; ++x) image.setPixel(x, y, random() | 0xff000000u);
    }
    const QString path =
        dir.filePath(QStringLiteral("p%1x%2-%3.bmp").arg(c.width).arg(c.height).arg(int(c.format)));
    ASSERT_TRUE(image.save(path, "BMP"));
    EXPECT_TRUE(ExpectSameAsQt(path)) << path.toStdString() << " was declined";
  }
}

// Damage made to a good file: the small reader declines it or reads it as Qt
// does, and never reads outside the bytes it is given.
TEST(BmpReader, DamagedCopiesAreDeclinedOrSameAsQt) {
  QImage image(120, 70, QImage::Format_Indexed8);
  image.setColorCount(16);
  for (int i = 0; i < 16; ++i) image.setColor(i, qRgb(i * 16, 255 - i * 16, i * 8));
  for (int y = 0; y < image.height(); ++y)
    for (int x = 0; x < image.width(); ++x) image.setPixel(x, y, (x + y) % 16);
  QByteArray good;
  QBuffer buffer(&good);
  ASSERT_TRUE(buffer.open(QIODevice::WriteOnly));
  ASSERT_TRUE(image.save(&buffer, "BMP"));

  QTemporaryDir dir;
  ASSERT_TRUE(dir.isValid());
  const struct {
    const char* what;
    int offset;  // -1: cut the file to `value` bytes
    quint8 value;
  } damage[] = {
      {"cut short", -1, 200},
      {"palette of 255", 46, 255},
      {"palette of 1", 46, 1},
      {"pixels before the palette", 10, 60},
      {"two planes", 26, 2},
      {"RLE compression", 30, 1},
      {"a header of 41 bytes", 14, 41},
      {"width 0", 18, 0},
  };
  for (const auto& d : damage) {
    QByteArray bytes = good;
    if (d.offset < 0)
      bytes.truncate(d.value);
    else
      bytes[d.offset] = char(d.value);
    if (d.offset == 18) bytes[19] = 0;
    const QString path = dir.filePath(QString::fromLatin1(d.what) + ".bmp");
    QFile f(path);
    ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    ASSERT_EQ(f.write(bytes), bytes.size());
    f.close();
    ExpectSameAsQt(path);
    // The same bytes from memory give the same answer as from the file.
    picture::MemorySource memory(reinterpret_cast<const std::uint8_t*>(bytes.constData()),
                                 std::size_t(bytes.size()));
    picture::BmpLayout layout;
    QSize size;
    Capture capture;
    const bool fromFile = FastCapture(path, QRect(), size, capture) == Fast::Sampled;
    bool fromMemory = picture::ReadBmpLayout(memory, layout);
    if (fromMemory) {
      picture::BmpRegionSource rows(memory, layout, {0, 0, layout.width, layout.height});
      fromMemory = bool(calcfile::SampleRegionForEveryGrading(rows, capture.sample));
    }
    EXPECT_EQ(fromFile, fromMemory) << d.what;
  }
}

}  // namespace
