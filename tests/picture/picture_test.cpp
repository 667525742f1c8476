// Decodes the BMP corpus and our own small files through picture::LoadPicture.
#include "picture.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <QTest>

using picture::Format;
using picture::LoadPicture;

namespace {

const QString kSuite = QStringLiteral(QUORVANE_SHARED_DIR "/bmpsuite");

QStringList BmpFiles(const QString& folder) {
  return QDir(kSuite + "/" + folder).entryList({"*.bmp"}, QDir::Files, QDir::Name);
}

// Largest difference of any channel between two RGB888 images of one size.
int MaxChannelDifference(const QImage& a, const QImage& b) {
  int worst = 0;
  for (int y = 0; y < a.height(); ++y) {
    const uchar* pa = a.constScanLine(y);
    const uchar* pb = b.constScanLine(y);
    for (int i = 0; i < a.width() * 3; ++i) worst = qMax(worst, qAbs(pa[i] - pb[i]));
  }
  return worst;
}

void WriteBytes(const QString& path, const QByteArray& bytes) {
  QFile f(path);
  QVERIFY(f.open(QIODevice::WriteOnly));
  QCOMPARE(f.write(bytes), bytes.size());
}

}  // namespace

class PictureTest : public QObject {
  Q_OBJECT

 private slots:
  void initTestCase();
  void goodFilesDecode_data();
  void goodFilesDecode();
  void matchesReferenceRendering_data();
  void matchesReferenceRendering();
  void badAndQuestionableFilesNeverCrash_data();
  void badAndQuestionableFilesNeverCrash();
  void namedMessages_data();
  void namedMessages();
  void absurdSizeRefusedBeforeDecoding();
  void anyReadableDecodesPngOverWhite();
  void failureLeavesImageUnchanged();
  void flattensOnlyThePartAsked();

 private:
  QTemporaryDir temp_;
};

void PictureTest::initTestCase() {
  // Without the corpus every data-driven case below would have no rows.
  QVERIFY2(QDir(kSuite).exists(), qPrintable("BMP corpus not found at " + kSuite));
}

void PictureTest::goodFilesDecode_data() {
  QTest::addColumn<QString>("name");
  const QStringList files = BmpFiles("g");
  QVERIFY(files.size() >= 20);
  for (const QString& f : files) QTest::newRow(qPrintable(f)) << f;
}

void PictureTest::goodFilesDecode() {
  QFETCH(QString, name);
  QImage image;
  QString error;
  QVERIFY2(LoadPicture(kSuite + "/g/" + name, Format::BmpOnly, image, error), qPrintable(error));
  QCOMPARE(image.format(), QImage::Format_RGB888);
  QVERIFY(!image.isNull());
  const QString reference = kSuite + "/reference/" + QFileInfo(name).completeBaseName() + ".png";
  if (QFile::exists(reference)) QCOMPARE(image.size(), QImage(reference).size());
}

// A few renderings are compared pixel by pixel; 16-bit colour may round a
// little differently from the reference.
void PictureTest::matchesReferenceRendering_data() {
  QTest::addColumn<QString>("name");
  QTest::addColumn<QString>("reference");
  QTest::addColumn<int>("tolerance");
  QTest::newRow("24-bit") << "rgb24.bmp"
                          << "rgb24.png" << 0;
  QTest::newRow("8-bit palette") << "pal8.bmp"
                                 << "pal8.png" << 0;
  QTest::newRow("top-down") << "pal8topdown.bmp"
                            << "pal8.png" << 0;
  QTest::newRow("RLE8") << "pal8rle.bmp"
                        << "pal8.png" << 0;
  QTest::newRow("OS/2 header") << "pal8os2.bmp"
                               << "pal8.png" << 0;
  QTest::newRow("1-bit") << "pal1.bmp"
                         << "pal1.png" << 0;
  QTest::newRow("16-bit 565") << "rgb16-565.bmp"
                              << "rgb16-565.png" << 8;
  QTest::newRow("32-bit") << "rgb32.bmp"
                          << "rgb24.png" << 0;
}

void PictureTest::matchesReferenceRendering() {
  QFETCH(QString, name);
  QFETCH(QString, reference);
  QFETCH(int, tolerance);
  QImage image;
  QString error;
  QVERIFY2(LoadPicture(kSuite + "/g/" + name, Format::BmpOnly, image, error), qPrintable(error));
  const QImage expected =
      QImage(kSuite + "/reference/" + reference).convertToFormat(QImage::Format_RGB888);
  QCOMPARE(image.size(), expected.size());
  QVERIFY(MaxChannelDifference(image, expected) <= tolerance);
}

void PictureTest::badAndQuestionableFilesNeverCrash_data() {
  QTest::addColumn<QString>("path");
  for (const QString folder : {"b", "q"}) {
    const QStringList files = BmpFiles(folder);
    QVERIFY(!files.isEmpty());
    for (const QString& f : files) {
      const QString path = folder + "/" + f;
      QTest::newRow(qPrintable(path)) << kSuite + "/" + path;
    }
  }
}

void PictureTest::badAndQuestionableFilesNeverCrash() {
  QFETCH(QString, path);
  QImage image;
  QString error;
  if (LoadPicture(path, Format::BmpOnly, image, error)) {
    QCOMPARE(image.format(), QImage::Format_RGB888);
    QVERIFY(!image.isNull());
  } else {
    QVERIFY(!error.isEmpty());
    QVERIFY(image.isNull());
  }
}

void PictureTest::namedMessages_data() {
  QVERIFY(temp_.isValid());
  const QString png = temp_.filePath("picture.png");
  QImage(100, 70, QImage::Format_RGB32).save(png);
  const QString empty = temp_.filePath("empty.bmp");
  WriteBytes(empty, {});
  const QString text = temp_.filePath("text.bmp");
  WriteBytes(text, "This is not a picture at all.");
  const QString bmpOnlyHead = temp_.filePath("head.bmp");
  WriteBytes(bmpOnlyHead, "BM\x10\x00\x00\x00");
  const QString missing = temp_.filePath("missing.bmp");

  QTest::addColumn<QString>("path");
  QTest::addColumn<int>("format");
  QTest::addColumn<QString>("message");
  const int bmp = int(Format::BmpOnly), any = int(Format::AnyReadable);
  QTest::newRow("missing file") << missing << bmp << "Cannot open file " + missing;
  QTest::newRow("missing, any format") << missing << any << "Cannot open file " + missing;
  QTest::newRow("folder") << temp_.path() << bmp << "Cannot open file " + temp_.path();
  QTest::newRow("PNG as BMP") << png << bmp << "Bitmap image is not valid";
  QTest::newRow("text as BMP") << text << bmp << "Bitmap image is not valid";
  QTest::newRow("empty file") << empty << bmp << "Bitmap image is not valid";
  QTest::newRow("signature only") << bmpOnlyHead << bmp << "Bitmap image is not valid";
  QTest::newRow("text, any format") << text << any << "The picture format is not supported";
  QTest::newRow("short file")
      << kSuite + "/b/shortfile.bmp" << bmp
      << "Bitmap image is not valid: the file is shorter than its picture data";
}

void PictureTest::namedMessages() {
  QFETCH(QString, path);
  QFETCH(int, format);
  QFETCH(QString, message);
  QImage image;
  QString error;
  QVERIFY(!LoadPicture(path, Format(format), image, error));
  QCOMPARE(error, message);
}

// The header claims 3,000,000 x 2,000,000 pixels: the message names the
// claimed size, which only the header check knows, so nothing was decoded.
void PictureTest::absurdSizeRefusedBeforeDecoding() {
  QImage image;
  QString error;
  QVERIFY(!LoadPicture(kSuite + "/b/reallybig.bmp", Format::BmpOnly, image, error));
  QCOMPARE(error, "The picture is too large to load (3000000x2000000 pixels)");

  // The same for another format, through the reader's own size.
  QImage wide(9000, 1, QImage::Format_RGB32);
  wide.fill(Qt::white);
  const QString png = temp_.filePath("wide.png");
  QVERIFY(wide.save(png));
  QVERIFY(!LoadPicture(png, Format::AnyReadable, image, error));
  QCOMPARE(error, "The picture is too large to load (9000x1 pixels)");
}

void PictureTest::anyReadableDecodesPngOverWhite() {
  QImage source(120, 80, QImage::Format_ARGB32);
  source.fill(qRgba(0, 0, 0, 0));                // fully transparent
  source.setPixel(1, 0, qRgba(0, 0, 255, 255));  // opaque blue
  source.setPixel(2, 0, qRgba(0, 0, 0, 128));    // half black
  const QString png = temp_.filePath("alpha.png");
  QVERIFY(source.save(png));

  QImage image;
  QString error;
  QVERIFY2(LoadPicture(png, Format::AnyReadable, image, error), qPrintable(error));
  QCOMPARE(image.format(), QImage::Format_RGB888);
  QCOMPARE(image.size(), QSize(120, 80));
  QCOMPARE(image.pixel(0, 0), qRgb(255, 255, 255));
  QCOMPARE(image.pixel(1, 0), qRgb(0, 0, 255));
  QCOMPARE(image.pixel(2, 0), qRgb(127, 127, 127));
  QCOMPARE(image.pixel(119, 79), qRgb(255, 255, 255));

  // A BMP still decodes when any format is allowed.
  QVERIFY(LoadPicture(kSuite + "/g/rgb24.bmp", Format::AnyReadable, image, error));
  QCOMPARE(image.size(), QSize(127, 64));
}

void PictureTest::failureLeavesImageUnchanged() {
  QImage image(3, 3, QImage::Format_RGB888);
  image.fill(Qt::red);
  QString error;
  QVERIFY(!LoadPicture(temp_.filePath("none.bmp"), Format::BmpOnly, image, error));
  QCOMPARE(image.size(), QSize(3, 3));
  QCOMPARE(image.pixel(0, 0), qRgb(255, 0, 0));
}

// A part of a decoded picture comes out as the same pixels LoadPicture gives.
void PictureTest::flattensOnlyThePartAsked() {
  for (const QString name : {"rgb24.bmp", "pal4.bmp", "rgb16-565.bmp"}) {
    const QString path = kSuite + "/g/" + name;
    QImage decoded, whole;
    QString error;
    QVERIFY(picture::DecodePicture(path, Format::BmpOnly, decoded, error));
    QVERIFY(LoadPicture(path, Format::BmpOnly, whole, error));
    const QRect part(10, 5, 95, 40);
    const QImage piece = picture::FlattenToRgb888(decoded, part);
    QCOMPARE(piece.format(), QImage::Format_RGB888);
    QCOMPARE(piece, whole.copy(part));
    QCOMPARE(picture::FlattenToRgb888(decoded, decoded.rect()), whole);
  }
}

QTEST_GUILESS_MAIN(PictureTest)
#include "picture_test.moc"
