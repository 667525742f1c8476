// Decodes the BMP corpus and our own small files through picture::LoadPicture.
#include "picture.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <QTest>

#include "tests/corpus.h"

using picture::Format;

namespace {

// LoadPicture's image, or its reason as the window shows it.
bool Load(const QString& path, Format format, QImage& image, QString& error) {
  const calcfile::Result<QImage> loaded = picture::LoadPicture(path, format);
  if (!loaded) {
    error = QString::fromStdString(loaded.reason());
    return false;
  }
  image = *loaded;
  return true;
}

QString Corpus(const QString& file) {
  return corpus::Dir() + "/" + file;
}

QStringList BmpFiles(const QString& folder) {
  return QDir(Corpus(folder)).entryList({"*.bmp"}, QDir::Files, QDir::Name);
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

// The 54-byte header of a 24-bit BMP of width x height whose file claims
// fileBytes bytes; the pixel data that should follow is not included.
QByteArray BmpHeader(quint32 width, quint32 height, quint32 fileBytes) {
  QByteArray b(54, '\0');
  auto put32 = [&](int at, quint32 v) {
    for (int i = 0; i < 4; ++i) b[at + i] = char((v >> (8 * i)) & 0xFF);
  };
  b[0] = 'B';
  b[1] = 'M';
  put32(2, fileBytes);
  put32(10, 54);
  put32(14, 40);
  put32(18, width);
  put32(22, height);
  b[26] = 1;
  b[28] = 24;
  return b;
}

}  // namespace

class PictureTest : public QObject {
  Q_OBJECT

 private slots:
  void goodFilesMatchTheirRendering_data();
  void goodFilesMatchTheirRendering();
  void badAndQuestionableFiles_data();
  void badAndQuestionableFiles();
  void namedMessages_data();
  void namedMessages();
  void absurdSizeRefusedBeforeDecoding();
  void anyReadableDecodesPngOverWhite();
  void failureGivesOnlyTheReason();
  void flattensOnlyThePartAsked();

 private:
  QTemporaryDir temp_;
};

// Every good file, against the rendering it should give: its own, or that of
// a file with the same picture stored another way. 16-bit colour may round a
// little differently from the reference.
void PictureTest::goodFilesMatchTheirRendering_data() {
  QUORVANE_REQUIRE_CORPUS();
  QTest::addColumn<QString>("name");
  QTest::addColumn<QString>("reference");
  QTest::addColumn<int>("tolerance");
  const struct {
    const char* name;
    const char* reference;
    int tolerance;
  } rows[] = {
      {"pal1.bmp", "pal1.png", 0},           {"pal1bg.bmp", "pal1bg.png", 0},
      {"pal1wb.bmp", "pal1.png", 0},         {"pal4.bmp", "pal4.png", 0},
      {"pal4gs.bmp", "pal4gs.png", 0},       {"pal4rle.bmp", "pal4.png", 0},
      {"pal8-0.bmp", "pal8.png", 0},         {"pal8.bmp", "pal8.png", 0},
      {"pal8gs.bmp", "pal8gs.png", 0},       {"pal8nonsquare.bmp", "pal8nonsquare-e.png", 0},
      {"pal8os2.bmp", "pal8.png", 0},        {"pal8rle.bmp", "pal8.png", 0},
      {"pal8topdown.bmp", "pal8.png", 0},    {"pal8v4.bmp", "pal8.png", 0},
      {"pal8v5.bmp", "pal8.png", 0},         {"pal8w124.bmp", "pal8w124.png", 0},
      {"pal8w125.bmp", "pal8w125.png", 0},   {"pal8w126.bmp", "pal8w126.png", 0},
      {"rgb16-565.bmp", "rgb16-565.png", 8}, {"rgb16-565pal.bmp", "rgb16-565.png", 8},
      {"rgb16.bmp", "rgb16.png", 8},         {"rgb16bfdef.bmp", "rgb16.png", 8},
      {"rgb24.bmp", "rgb24.png", 0},         {"rgb24pal.bmp", "rgb24.png", 0},
      {"rgb32.bmp", "rgb24.png", 0},         {"rgb32bf.bmp", "rgb24.png", 0},
      {"rgb32bfdef.bmp", "rgb24.png", 0},
  };
  QStringList listed;
  for (const auto& r : rows) {
    QTest::newRow(r.name) << QString(r.name) << QString(r.reference) << r.tolerance;
    listed << r.name;
  }
  // A good file added to the corpus gets a row too.
  QCOMPARE(BmpFiles("g"), listed);
}

void PictureTest::goodFilesMatchTheirRendering() {
  QFETCH(QString, name);
  QFETCH(QString, reference);
  QFETCH(int, tolerance);
  QImage image;
  QString error;
  QVERIFY2(Load(Corpus("g/" + name), Format::BmpOnly, image, error), qPrintable(error));
  QCOMPARE(image.format(), QImage::Format_RGB888);
  const QImage expected =
      QImage(Corpus("reference/" + reference)).convertToFormat(QImage::Format_RGB888);
  QVERIFY(!expected.isNull());
  QCOMPARE(image.size(), expected.size());
  QVERIFY(MaxChannelDifference(image, expected) <= tolerance);
}

// What becomes of each bad and questionable file: refused with a message, or
// decoded harmlessly; never a crash. The table names the refused ones, so a
// change of the decoder shows here.
void PictureTest::badAndQuestionableFiles_data() {
  QUORVANE_REQUIRE_CORPUS();
  QTest::addColumn<QString>("path");
  QTest::addColumn<bool>("decodes");
  const QStringList refused = {
      "b/badbitcount.bmp", "b/badheadersize.bmp", "b/badpalettesize.bmp", "b/badplanes.bmp",
      "b/badwidth.bmp",    "b/reallybig.bmp",     "b/shortfile.bmp",      "q/pal1huffmsb.bmp",
      "q/pal2.bmp",        "q/pal2color.bmp",     "q/pal8os2v2-16.bmp",   "q/pal8oversizepal.bmp",
      "q/rgb24jpeg.bmp",   "q/rgb24png.bmp",      "q/rgb24rle24.bmp",     "q/rgb32h52.bmp",
      "q/rgba32abf.bmp",   "q/rgba32h56.bmp",     "q/rgba64.bmp",
  };
  for (const QString folder : {"b", "q"}) {
    const QStringList files = BmpFiles(folder);
    QVERIFY(!files.isEmpty());
    for (const QString& f : files) {
      const QString path = folder + "/" + f;
      QTest::newRow(qPrintable(path)) << Corpus(path) << !refused.contains(path);
    }
  }
}

void PictureTest::badAndQuestionableFiles() {
  QFETCH(QString, path);
  QFETCH(bool, decodes);
  QImage image;
  QString error;
  const bool ok = Load(path, Format::BmpOnly, image, error);
  QVERIFY2(ok == decodes, qPrintable(ok ? QStringLiteral("decoded") : "refused: " + error));
  if (ok) {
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
  // A 96x64 picture of which only the header arrived.
  const QString shortFile = temp_.filePath("short.bmp");
  WriteBytes(shortFile, BmpHeader(96, 64, 54 + 96 * 3 * 64));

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
      << shortFile << bmp << "Bitmap image is not valid: the file is shorter than its picture data";
}

void PictureTest::namedMessages() {
  QFETCH(QString, path);
  QFETCH(int, format);
  QFETCH(QString, message);
  QImage image;
  QString error;
  QVERIFY(!Load(path, Format(format), image, error));
  QCOMPARE(error, message);
}

// The header claims 3,000,000 x 2,000,000 pixels: the message names the
// claimed size, which only the header check knows, so nothing was decoded.
void PictureTest::absurdSizeRefusedBeforeDecoding() {
  const QString big = temp_.filePath("big.bmp");
  WriteBytes(big, BmpHeader(3'000'000, 2'000'000, 54));
  QImage image;
  QString error;
  QVERIFY(!Load(big, Format::BmpOnly, image, error));
  QCOMPARE(error, "The picture is too large to load (3000000x2000000 pixels)");

  // The same for another format, through the reader's own size.
  QImage wide(9000, 1, QImage::Format_RGB32);
  wide.fill(Qt::white);
  const QString png = temp_.filePath("wide.png");
  QVERIFY(wide.save(png));
  QVERIFY(!Load(png, Format::AnyReadable, image, error));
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
  QVERIFY2(Load(png, Format::AnyReadable, image, error), qPrintable(error));
  QCOMPARE(image.format(), QImage::Format_RGB888);
  QCOMPARE(image.size(), QSize(120, 80));
  QCOMPARE(image.pixel(0, 0), qRgb(255, 255, 255));
  QCOMPARE(image.pixel(1, 0), qRgb(0, 0, 255));
  QCOMPARE(image.pixel(2, 0), qRgb(127, 127, 127));
  QCOMPARE(image.pixel(119, 79), qRgb(255, 255, 255));

  // A BMP still decodes when any format is allowed.
  const QString bmp = temp_.filePath("plain.bmp");
  QVERIFY(QImage(127, 64, QImage::Format_RGB32).save(bmp, "BMP"));
  QVERIFY(Load(bmp, Format::AnyReadable, image, error));
  QCOMPARE(image.size(), QSize(127, 64));
}

void PictureTest::failureGivesOnlyTheReason() {
  const QString path = temp_.filePath("none.bmp");
  const calcfile::Result<QImage> loaded = picture::LoadPicture(path, Format::BmpOnly);
  QVERIFY(!loaded);
  QCOMPARE(QString::fromStdString(loaded.reason()), "Cannot open file " + path);
}

// A part of a decoded picture comes out as the same pixels LoadPicture gives.
void PictureTest::flattensOnlyThePartAsked() {
  QUORVANE_REQUIRE_CORPUS();
  for (const QString name : {"rgb24.bmp", "pal4.bmp", "rgb16-565.bmp"}) {
    const QString path = Corpus("g/" + name);
    const calcfile::Result<QImage> decodedOrWhy = picture::DecodePicture(path, Format::BmpOnly);
    QVERIFY(decodedOrWhy);
    const QImage& decoded = *decodedOrWhy;
    QImage whole;
    QString error;
    QVERIFY(Load(path, Format::BmpOnly, whole, error));
    const QRect part(10, 5, 95, 40);
    const QImage piece = picture::FlattenToRgb888(decoded, part);
    QCOMPARE(piece.format(), QImage::Format_RGB888);
    QCOMPARE(piece, whole.copy(part));
    QCOMPARE(picture::FlattenToRgb888(decoded, decoded.rect()), whole);
  }
}

QTEST_GUILESS_MAIN(PictureTest)
#include "picture_test.moc"
