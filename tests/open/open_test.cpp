// File > Open through the menu, with real BMP files: the size limits and
// their messages, unreadable files, what a refused Open keeps, the capture
// and preview the main window shows, the threshold bars with their 200 ms
// timer, and the BMP corpus.
#include <QCheckBox>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QImageReader>
#include <QTest>
#include <cstring>

#include "main/form1.h"
#include "open_support.h"
#include "options/form2.h"
#include "tests/corpus.h"
#include "vcl/testing.h"

using namespace opentest;

namespace {

QString Picture(const QString& name, int width, int height, const PixelFn& pixel = Gradient,
                qint64 fileBytes = 0) {
  const QString path = PictureDir() + QLatin1Char('/') + name;
  WriteBmp(path, width, height, pixel, fileBytes);
  return path;
}

PixelFn Solid(QRgb colour) {
  return [colour](int, int) { return colour; };
}

QStringList MessageTexts() {
  QStringList texts;
  for (const auto& m : vcl::testing::Messages()) texts << m.text;
  return texts;
}

// The captions "BMP-image" and "Ti83 image" reach into the last rows of the
// picture and the preview from here down; text differs from machine to
// machine, so the pixel checks stop above it.
constexpr int kLabelsTop = 130;

// The main window's client area as shown.
QImage Shown() {
  return Form1->ClientImage();
}

QRgb RgbAt(const QImage& image, int x, int y) {
  return image.pixel(x, y) & 0xFFFFFF;
}

// Fills the capture with one grey, so that the next recompute is visible.
void PaintCapture(std::uint8_t value) {
  std::memset(Form1->RgbPixels, value, sizeof Form1->RgbPixels);
}

bool LevelsAll(std::uint8_t level) {
  for (const auto& row : Form1->Levels)
    for (std::uint8_t v : row)
      if (v != level) return false;
  return true;
}

// Sets the bars without a change notification reaching the timer.
void SetBars(int t1, int t2, int t3, int t4) {
  Form1->TBar1->SetPosition(t1);
  Form1->TBar2->SetPosition(t2);
  Form1->TBar3->SetPosition(t3);
  Form1->TBar4->SetPosition(t4);
  Form1->Timer->SetEnabled(false);
}

}  // namespace

class OpenTest : public QObject {
  Q_OBJECT

 private slots:
  void init() { StartTool(); }
  void cleanup() { StopTool(); }

  void barsBeforeAnyPicture() {
    vcl::testing::ManualTimers clock;
    QVERIFY(!Form1->Captured);
    const QImage before = Shown();
    Form1->TBar2->SetPosition(10);
    Form1->Def->Click();
    clock.Advance(300);
    QVERIFY(!Form1->Timer->Enabled());
    QVERIFY(LevelsAll(0));
    QVERIFY(vcl::testing::Messages().empty());
    QVERIFY(Form1->Shape2 != nullptr);
    // The preview area still shows the white frame.
    QCOMPARE(RgbAt(Shown(), 300, 60), RgbAt(before, 300, 60));
    QCOMPARE(Form1->TBar2->Position(), 300);
  }

  void cancelChangesNothing() {
    vcl::testing::SetNextFileCancel();
    Form1->Open1->Action()->trigger();
    QVERIFY(vcl::testing::Messages().empty());
    QVERIFY(!Form1->ImageLoaded);
    QVERIFY(Form1->SourceBitmap == nullptr);
  }

  // ---- Size limits ---------------------------------------------------------------------

  void sizeLimits_data() {
    QTest::addColumn<int>("width");
    QTest::addColumn<int>("height");
    QTest::addColumn<qint64>("fileBytes");  // 0: the natural size
    QTest::addColumn<QStringList>("messages");
    const QStringList none;
    const QString large = QStringLiteral("Too large Image (max 700x550)");
    const QString small = QStringLiteral("Too small Image (min 96x64)");
    QTest::newRow("700x550 accepted") << 700 << 550 << qint64(0) << none;
    QTest::newRow("701x550 too large") << 701 << 550 << qint64(0) << QStringList{large};
    QTest::newRow("700x551 too large") << 700 << 551 << qint64(0) << QStringList{large};
    QTest::newRow("96x64 accepted") << 96 << 64 << qint64(0) << none;
    QTest::newRow("95x64 too small") << 95 << 64 << qint64(0) << QStringList{small};
    QTest::newRow("96x63 too small") << 96 << 63 << qint64(0) << QStringList{small};
    QTest::newRow("800x50 both, large first")
        << 800 << 50 << qint64(0) << QStringList{large, small};
    QTest::newRow("10,000,000 bytes pass") << 120 << 80 << qint64(10'000'000) << none;
    QTest::newRow("10,000,001 bytes refused")
        << 120 << 80 << qint64(10'000'001) << QStringList{QStringLiteral("Too large Image")};
  }

  void sizeLimits() {
    QFETCH(int, width);
    QFETCH(int, height);
    QFETCH(qint64, fileBytes);
    QFETCH(QStringList, messages);
    const QString path = Picture(QStringLiteral("limits.bmp"), width, height, Gradient, fileBytes);
    if (fileBytes > 0) QCOMPARE(QFileInfo(path).size(), fileBytes);
    const bool accepted = messages.isEmpty();

    const OpenResult r = OpenThroughMenu(path);
    QCOMPARE(MessageTexts(), messages);
    for (const auto& m : vcl::testing::Messages()) {
      QCOMPARE(m.caption, QString());
      QVERIFY(!m.error);
    }
    QCOMPARE(r.selectionShows, accepted ? 1 : 0);
    QVERIFY(!r.timedOut);
    QVERIFY(Form1->PictureOk);
    if (accepted) {
      QVERIFY(Form1->ImageLoaded);
      QCOMPARE(Form1->SourceBitmap->Width(), 95);
      QCOMPARE(Form1->SourceBitmap->Height(), 63);
    } else if (fileBytes == 0) {
      // Refused for its dimensions: the test bitmap is released.
      QVERIFY(Form1->SourceBitmap == nullptr);
    }
  }

  // ---- Unreadable files -------------------------------------------------------------------

  void unreadableFiles_data() {
    QTest::addColumn<QString>("name");
    QTest::addColumn<QByteArray>("content");  // empty: no file at all
    QTest::addColumn<QString>("message");
    QTest::newRow("missing file") << "missing.bmp" << QByteArray() << "Cannot open file";
    QTest::newRow("not a BMP") << "text.bmp" << QByteArray("just some text, no picture\n")
                               << "Bitmap image is not valid";
  }

  void unreadableFiles() {
    QFETCH(QString, name);
    QFETCH(QByteArray, content);
    QFETCH(QString, message);
    const QString path = PictureDir() + QLatin1Char('/') + name;
    QFile::remove(path);
    if (!content.isEmpty()) {
      QFile file(path);
      QVERIFY(file.open(QIODevice::WriteOnly));
      file.write(content);
    }
    const OpenResult r = OpenThroughMenu(path);
    QCOMPARE(r.selectionShows, 0);
    const auto& messages = vcl::testing::Messages();
    QCOMPARE(int(messages.size()), 1);
    QVERIFY(messages[0].error);
    QCOMPARE(messages[0].caption, QStringLiteral("Quorvane"));
    QVERIFY2(messages[0].text.startsWith(message), qPrintable(messages[0].text));
    QVERIFY(messages[0].text.endsWith(QLatin1Char('.')));
    QVERIFY(Form1->PictureOk);
  }

  // ---- What the main window shows -----------------------------------------------------

  void previewOfPlainPictures_data() {
    QTest::addColumn<QRgb>("colour");
    QTest::addColumn<int>("level");
    QTest::addColumn<QRgb>("grey");
    QTest::newRow("all white") << qRgb(255, 255, 255) << 0 << QRgb(0xC8C8C8);
    QTest::newRow("all black") << qRgb(0, 0, 0) << 4 << QRgb(0x000000);
  }

  void previewOfPlainPictures() {
    QFETCH(QRgb, colour);
    QFETCH(int, level);
    QFETCH(QRgb, grey);
    Form1->Def->Click();
    OpenThroughMenu(Picture(QStringLiteral("plain.bmp"), 150, 100, Solid(colour)));
    QVERIFY(vcl::testing::Messages().empty());
    QVERIFY(LevelsAll(std::uint8_t(level)));
    const QImage shown = Shown();
    for (int y = 5; y < kLabelsTop; ++y) {
      for (int x = 5; x < 197; ++x)
        if (RgbAt(shown, x, y) != (colour & 0xFFFFFF))
          QFAIL(qPrintable(QStringLiteral("image pixel %1,%2").arg(x).arg(y)));
      for (int x = 205; x < 397; ++x)
        if (RgbAt(shown, x, y) != grey)
          QFAIL(qPrintable(QStringLiteral("preview pixel %1,%2").arg(x).arg(y)));
    }
    // The placeholders are gone for good.
    QVERIFY(Form1->Shape1 == nullptr && Form1->Shape2 == nullptr);
    QVERIFY(Form1->Label8 == nullptr && Form1->Label9 == nullptr);
    QVERIFY(Form1->ImageLoaded);
  }

  // The displayed image is the capture, and a 96x64 picture taken whole is
  // doubled: each level cell covers one source pixel.
  void captureIsWhatIsShown() {
    const OpenResult r = OpenThroughMenu(Picture(QStringLiteral("grad.bmp"), 96, 64), [] {
      QTest::mouseClick(Form2->CheckBox2->Box(), Qt::LeftButton, {}, QPoint(6, 8));
    });
    QCOMPARE(r.selectionShows, 1);
    QCOMPARE(Form1->SourceBitmap->Width(), 96);
    const QImage shown = Shown();
    for (int y = 0; y < 128; ++y)
      for (int x = 0; x < 192; ++x) {
        const auto* p = Form1->RgbPixels[y][x];
        const QRgb src = Gradient(x / 2, y / 2);
        if (qRgb(p[0], p[1], p[2]) != (src | 0xFF000000u))
          QFAIL(qPrintable(QStringLiteral("capture %1,%2").arg(x).arg(y)));
        if (y + 5 < kLabelsTop && RgbAt(shown, x + 5, y + 5) != (src & 0xFFFFFF))
          QFAIL(qPrintable(QStringLiteral("shown %1,%2").arg(x).arg(y)));
      }
    // The preview cells carry the palette grey of their levels.
    const std::uint8_t palette[5] = {200, 170, 117, 54, 0};
    int levelsSeen = 0;
    for (int y = 0; y < 64; ++y)
      for (int x = 0; x < 96; ++x) {
        const int g = palette[Form1->Levels[y][x]];
        levelsSeen |= 1 << Form1->Levels[y][x];
        for (int d = 0; d < 4; ++d)
          if (5 + 2 * y + d / 2 < kLabelsTop &&
              RgbAt(shown, 205 + 2 * x + d % 2, 5 + 2 * y + d / 2) !=
                  QRgb(qRgb(g, g, g) & 0xFFFFFF))
            QFAIL(qPrintable(QStringLiteral("preview cell %1,%2").arg(x).arg(y)));
      }
    QVERIFY(levelsSeen > 1);
    // Covering and uncovering repaints the preview from Levels.
    Form1->Invalidate();
    QTest::qWait(20);
    QCOMPARE(Shown(), shown);
  }

  // ---- A refused or failed Open keeps the earlier picture ----------------------------------

  void refusedOpenKeepsEarlierPicture() {
    OpenThroughMenu(Picture(QStringLiteral("good.bmp"), 200, 150));
    QVERIFY(Form1->ImageLoaded);
    calcfile::LevelGrid levels;
    std::memcpy(levels, Form1->Levels, sizeof levels);
    const QImage shown = Shown();
    const QString missing = PictureDir() + QStringLiteral("/nothing-here.bmp");

    const QStringList refusals = {
        Picture(QStringLiteral("small.bmp"), 95, 64),
        Picture(QStringLiteral("huge.bmp"), 120, 80, Gradient, 10'000'001),
        missing,
    };
    for (const QString& path : refusals) {
      vcl::testing::ClearMessages();
      const OpenResult r = OpenThroughMenu(path);
      QCOMPARE(r.selectionShows, 0);
      QCOMPARE(int(vcl::testing::Messages().size()), 1);
      QVERIFY(Form1->ImageLoaded);
      QVERIFY(std::memcmp(levels, Form1->Levels, sizeof levels) == 0);
      QCOMPARE(Shown(), shown);
      // The bars still work on the earlier capture.
      Form1->Def->Click();
      QVERIFY(std::memcmp(levels, Form1->Levels, sizeof levels) == 0);
    }

    // Save still writes a program file of the earlier picture.
    vcl::testing::ClearMessages();
    const QString saved = PictureDir() + QStringLiteral("/kept.83p");
    vcl::testing::SetNextFileName(saved);
    Form1->Save1->Action()->trigger();
    QVERIFY(vcl::testing::Messages().empty());
    QCOMPARE(QFileInfo(saved).size(), qint64(6573));
  }

  // The picture vanishes between the dimension test and the selection window.
  void vanishedPictureKeepsEarlierPicture() {
    OpenThroughMenu(Picture(QStringLiteral("first.bmp"), 150, 100));
    calcfile::LevelGrid levels;
    std::memcpy(levels, Form1->Levels, sizeof levels);
    const QImage shown = Shown();

    const QString path = Picture(QStringLiteral("vanishing.bmp"), 150, 100, Solid(qRgb(0, 0, 0)));
    const vcl::TNotifyEvent show = Form2->OnShow;
    Form2->OnShow = [&](vcl::TObject* sender) {
      QFile::remove(path);
      show(sender);
    };
    vcl::testing::ClearMessages();
    const OpenResult r = OpenThroughMenu(path);
    Form2->OnShow = show;

    QCOMPARE(r.selectionShows, 0);
    QVERIFY(!r.timedOut);
    QCOMPARE(int(vcl::testing::Messages().size()), 1);
    QVERIFY(vcl::testing::Messages()[0].error);
    QVERIFY(vcl::testing::Messages()[0].text.startsWith(QStringLiteral("Cannot open file")));
    QVERIFY(std::memcmp(levels, Form1->Levels, sizeof levels) == 0);
    QCOMPARE(Shown(), shown);
    QVERIFY(Form1->ImageLoaded);
    // The next Open works as usual.
    const OpenResult next = OpenThroughMenu(Picture(QStringLiteral("after.bmp"), 150, 100));
    QCOMPARE(next.selectionShows, 1);
    QCOMPARE(Form1->SourceBitmap->Width(), 95);
  }

  void secondOpenKeepsThresholds() {
    SetBars(100, 200, 500, 700);
    OpenThroughMenu(Picture(QStringLiteral("one.bmp"), 120, 80));
    OpenThroughMenu(Picture(QStringLiteral("two.bmp"), 120, 80));
    QVERIFY(vcl::testing::Messages().empty());
    QCOMPARE(Form1->TBar1->Position(), 100);
    QCOMPARE(Form1->TBar2->Position(), 200);
    QCOMPARE(Form1->TBar3->Position(), 500);
    QCOMPARE(Form1->TBar4->Position(), 700);
  }

  // ---- Threshold bars, Default and the timer -----------------------------------------------

  void defaultRecomputesAtOnce() {
    vcl::testing::ManualTimers clock;
    OpenThroughMenu(Picture(QStringLiteral("white.bmp"), 120, 80, Solid(qRgb(255, 255, 255))));
    QVERIFY(LevelsAll(0));
    SetBars(0, 0, 0, 0);
    PaintCapture(0);  // black from now on
    Form1->Def->Click();
    QVERIFY(LevelsAll(4));  // at once, before any tick
    QCOMPARE(RgbAt(Shown(), 300, 60), QRgb(0));
    QCOMPARE(Form1->TBar1->Position(), 150);
    QCOMPARE(Form1->TBar4->Position(), 600);
    // The bars moved, so the timer repeats the same computation once.
    QVERIFY(Form1->Timer->Enabled());
    clock.Advance(200);
    QVERIFY(!Form1->Timer->Enabled());
    QVERIFY(LevelsAll(4));
    // Already at the defaults: recomputes once, at once, and starts no timer.
    PaintCapture(255);
    Form1->Def->Click();
    QVERIFY(LevelsAll(0));
    QVERIFY(!Form1->Timer->Enabled());
  }

  void barsRecomputeOnce200msAfterTheLastChange() {
    vcl::testing::ManualTimers clock;
    OpenThroughMenu(Picture(QStringLiteral("white.bmp"), 120, 80, Solid(qRgb(255, 255, 255))));
    QVERIFY(LevelsAll(0));
    PaintCapture(0);
    // A few changes, each 199 ms after the one before: no recompute yet.
    for (int step = 0; step < 3; ++step) {
      Form1->TBar2->SetPosition(310 + step);
      clock.Advance(199);
      QVERIFY2(LevelsAll(0), "recomputed before 200 ms had passed");
    }
    clock.Advance(1);
    QVERIFY(LevelsAll(4));
    QCOMPARE(RgbAt(Shown(), 300, 60), QRgb(0));
    QVERIFY(!Form1->Timer->Enabled());
    // One recompute only: a later change of the capture stays unseen.
    PaintCapture(255);
    clock.Advance(1000);
    QVERIFY(LevelsAll(4));
  }

  // ---- The BMP corpus -----------------------------------------------------------------------

  void corpus_data() {
    QUORVANE_REQUIRE_CORPUS();
    QTest::addColumn<QString>("path");
    QTest::addColumn<bool>("good");
    const QString root = corpus::Dir();
    for (const char* folder : {"g", "b", "q"}) {
      const QDir dir(root + QLatin1Char('/') + QLatin1String(folder));
      for (const QString& file : dir.entryList({QStringLiteral("*.bmp")}, QDir::Files, QDir::Name))
        QTest::newRow(qPrintable(QStringLiteral("%1/%2").arg(QLatin1String(folder), file)))
            << dir.filePath(file) << (QLatin1String(folder) == QLatin1String("g"));
    }
  }

  void corpus() {
    QFETCH(QString, path);
    QFETCH(bool, good);
    const OpenResult r = OpenThroughMenu(path);
    QVERIFY(!r.timedOut);
    QVERIFY(Form1->PictureOk);
    const auto& messages = vcl::testing::Messages();
    if (r.selectionShows == 1) {
      // Converted: the region was captured and graded.
      QVERIFY(messages.empty());
      QVERIFY(Form1->SourceBitmap != nullptr && !Form1->SourceBitmap->Empty());
      return;
    }
    QVERIFY2(!messages.empty(), "refused without a message");
    if (good) {
      // A sound file is refused only for its dimensions.
      const QSize size = QImageReader(path).size();
      QVERIFY2(size.width() < 96 || size.height() < 64, qPrintable(messages[0].text));
      QCOMPARE(messages[0].text, QStringLiteral("Too small Image (min 96x64)"));
    }
  }
};

int main(int argc, char** argv) {
  OpenTest tests;
  return RunTests(argc, argv, &tests);
}

#include "open_test.moc"
