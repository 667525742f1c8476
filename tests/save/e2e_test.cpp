// End to end through the real windows: a BMP is opened, the selection window
// closed with a key, the program saved, read back, run on the TI-83 machine
// model, and compared with what quorvane-convert makes of the same picture.
#include <QApplication>
#include <QCheckBox>
#include <QDir>
#include <QImage>
#include <QProcess>
#include <QTest>
#include <cmath>
#include <ctime>

#include "main/form1.h"
#include "options/form2.h"
#include "tests/open/open_support.h"
#include "tests/save/save_support.h"
#include "ti83model/calculator.h"
#include "vcl/testing.h"

using namespace savetest;

namespace {

constexpr std::uint64_t kSecond = 6'000'000;  // T-states at 6 MHz

// The clock second every save here runs in.
constexpr std::time_t kSaveSecond = 1'234'567'890;

// The grey of each level, well inside the default thresholds' bands.
constexpr int kGreyOfLevel[5] = {230, 175, 125, 75, 20};

// Five vertical bands, black at the left to white at the right, across the
// selection window's starting region (96 x 64 from the top-left corner).
QString WriteBandPicture(const QString& dir) {
  QImage image(150, 100, QImage::Format_RGB32);
  for (int y = 0; y < image.height(); ++y)
    for (int x = 0; x < image.width(); ++x) {
      const int level = 4 - std::min(x * 5 / 95, 4);
      const int g = kGreyOfLevel[level];
      image.setPixel(x, y, qRgb(g, g, g));
    }
  const QString path = dir + QStringLiteral("/bands.bmp");
  image.save(path, "BMP");
  return path;
}

// File > Open through the dialog seam; the selection window keeps its
// starting region and is closed with a key, as the user would.
bool OpenWithDefaultSelection(const QString& path) {
  const opentest::OpenResult opened = opentest::OpenThroughMenu(path);
  return opened.selectionShows == 1 && !opened.timedOut && Form1->ImageLoaded;
}

// A photograph's kind of content: smooth colour ramps, and a blue and a
// green of the same R+G+B side by side.
QString WritePhoto(const QString& dir) {
  QImage image(300, 200, QImage::Format_RGB32);
  for (int y = 0; y < image.height(); ++y)
    for (int x = 0; x < image.width(); ++x)
      image.setPixel(x, y,
                     y > 150 ? (x < 150 ? qRgb(0, 200, 0) : qRgb(0, 0, 200))
                             : qRgb(x * 255 / 299, y * 255 / 150, (x + y) % 256));
  const QString path = dir + QStringLiteral("/photo.bmp");
  image.save(path, "BMP");
  return path;
}

// File > Open through the dialog seam, with "Entire Image" checked in the
// selection window before a key closes it.
bool OpenEntirePicture(const QString& path) {
  vcl::testing::SetNextFileName(path);
  ModalDriver driver([](QWidget*) {
    Form2->CheckBox2->SetChecked(true);  // "Entire Image"
    QTest::keyPress(Form2->CheckBox1->Widget(), Qt::Key_Space);
  });
  Form1->Open1->Click();
  return driver.ran() && Form1->ImageLoaded;
}

// A click on "Dithered", as the user gives it.
void ClickDithered() {
  QTest::mouseClick(Form1->DitherBox->Box(), Qt::LeftButton, {},
                    QPoint(6, Form1->DitherBox->Box()->height() / 2));
}

void SaveAs(const QString& path) {
  vcl::testing::SetNextFileName(path);
  Form1->Save1->Click();
}

ti83::RunResult RunOnModel(const QString& path, const ti83::RunOptions& options,
                           std::string& error) {
  ti83::Calculator calc;
  if (const calcfile::Status loaded = calc.LoadProgramPath(QFile::encodeName(path).toStdString());
      !loaded) {
    error = loaded.reason();
    return {};
  }
  return calc.Run(options);
}

// The first pixel the model showed dark for other than its level's share of
// the time, or an empty string.
QString PixelOffItsLevel(const ti83::RunResult& run) {
  for (int y = 0; y < calcfile::kScreenHeight; ++y)
    for (int x = 0; x < calcfile::kScreenWidth; ++x)
      if (std::abs(run.DarkFraction(x, y) - Form1->Levels[y][x] / 4.0) > 0.03)
        return QStringLiteral("pixel (%1, %2) of level %3 dark %4 of the time")
            .arg(x)
            .arg(y)
            .arg(Form1->Levels[y][x])
            .arg(run.DarkFraction(x, y));
  return {};
}

// Runs quorvane-convert; what went wrong, or an empty string.
QString RunConverter(const QStringList& arguments) {
  QProcess convert;
  convert.start(QStringLiteral(QUORVANE_CONVERT), arguments);
  if (!convert.waitForFinished(60000)) return QStringLiteral("quorvane-convert did not finish");
  if (convert.exitCode() != 0) return QString::fromLocal8Bit(convert.readAllStandardError());
  return {};
}

}  // namespace

class EndToEnd : public QObject {
  Q_OBJECT

 private slots:
  // Each test starts the tool afresh and opens its own picture; saves seed
  // their planes with this second.
  void init() {
    opentest::StartTool();
    Form1->SeedClock = [] { return kSaveSecond; };
    // The bands and the default bars, whatever an earlier test chose.
    Form1->DitherBox->SetChecked(false);
    Form1->Dithered = false;
    Form1->DefClick(nullptr);
  }
  void cleanup() { opentest::StopTool(); }

  // The one road, a row a grading: the picture opened and its region chosen,
  // the grading set, the program saved with the time ending, read back, run
  // on the model (each pixel dark for its level's share of the time, back
  // after one second), and quorvane-convert given the same picture, region,
  // bars, settings and second writes the same bytes.
  void saveRunAndCompare_data() {
    QTest::addColumn<bool>("photo");     // the photo, "Entire Image"; else the bands, as shown
    QTest::addColumn<bool>("dithered");  // "Dithered" checked
    QTest::addColumn<QString>("name");
    QTest::addColumn<QStringList>("converterOptions");
    QTest::newRow("bands") << false << false << QStringLiteral("BANDS") << QStringList{};
    QTest::newRow("dithered photo")
        << true << true << QStringLiteral("PHOTO")
        << QStringList{QStringLiteral("--dither"), QStringLiteral("--entire")};
  }

  void saveRunAndCompare() {
    QFETCH(bool, photo);
    QFETCH(bool, dithered);
    QFETCH(QString, name);
    QFETCH(QStringList, converterOptions);
    const QString dir = NewDir();
    const QString picture = photo ? WritePhoto(dir) : WriteBandPicture(dir);
    QVERIFY(photo ? OpenEntirePicture(picture) : OpenWithDefaultSelection(picture));
    QVERIFY(vcl::testing::Messages().empty());
    // The bands came through the capture as their levels.
    if (!photo)
      for (int band = 0; band < 5; ++band)
        QCOMPARE(int(Form1->Levels[32][band * 19 + 9]), 4 - band);
    if (dithered) ClickDithered();
    QCOMPARE(Form1->Dithered, dithered);

    Form1->Edit1->SetText(name);
    Form1->RB1->SetChecked(true);
    Form1->Time->SetPosition(1);
    const QString saved = dir + QStringLiteral("/saved.83p");
    SaveAs(saved);
    QVERIFY(vcl::testing::Messages().empty());

    const QByteArray file = ReadFile(saved);
    const QString wrong = CheckProgramFile(file, {&Form1->Levels, name.toLatin1()});
    QVERIFY2(wrong.isEmpty(), qPrintable(wrong));
    QCOMPARE(file.mid(6555, 5), QByteArray("10014"));  // time ending, 1 s = 20 counts

    ti83::RunOptions options;
    options.windowStart = kSecond / 10;
    options.windowEnd = kSecond * 9 / 10;
    options.maxTStates = 2 * kSecond;
    std::string error;
    const ti83::RunResult run = RunOnModel(saved, options, error);
    QVERIFY2(error.empty(), error.c_str());
    QCOMPARE(run.reason, ti83::EndReason::Returned);
    QVERIFY(std::abs(double(run.endTState) - kSecond) < kSecond / 100.0);
    QCOMPARE(run.strayWriteCount, 0);
    const QString off = PixelOffItsLevel(run);
    QVERIFY2(off.isEmpty(), qPrintable(off));

    const QString converted = dir + QStringLiteral("/converted.83p");
    const QString failed = RunConverter(
        converterOptions + QStringList{QStringLiteral("--name"), name, QStringLiteral("--seconds"),
                                       QStringLiteral("1"), QStringLiteral("--seed"),
                                       QString::number(kSaveSecond), QStringLiteral("-o"),
                                       converted, picture});
    QVERIFY2(failed.isEmpty(), qPrintable(failed));
    QVERIFY(ReadFile(converted) == file);
  }

  // Dithered: the box regrades and repaints at once, the preview shows the
  // levels, moved bars shape the tone and the converter follows them, and
  // the bands come back at once.
  void ditheredBoxRegradesAndTheBarsShapeTheTone() {
    const QString dir = NewDir();
    const QString picture = WritePhoto(dir);
    QVERIFY(OpenEntirePicture(picture));
    const QImage bandsShown = Form1->ClientImage();

    ClickDithered();
    QVERIFY(Form1->Dithered);
    QVERIFY(!Form1->Timer->Enabled());
    // The preview changed at once and shows the levels, cell by cell.
    const QImage shown = Form1->ClientImage();
    QVERIFY(shown != bandsShown);
    for (int y = 0; y < calcfile::kScreenHeight; ++y)
      for (int x = 0; x < calcfile::kScreenWidth; ++x) {
        const int g = calcfile::kGreyPalette[Form1->Levels[y][x]];
        if (5 + 2 * y + 1 < 130 &&
            (shown.pixel(205 + 2 * x, 5 + 2 * y) & 0xFFFFFF) != (qRgb(g, g, g) & 0xFFFFFF))
          QFAIL(qPrintable(QStringLiteral("preview cell %1,%2").arg(x).arg(y)));
      }
    // The blue and the green stay apart.
    QVERIFY(Form1->Levels[60][20] < Form1->Levels[60][75]);

    Form1->Edit1->SetText(QStringLiteral("PHOTO"));
    Form1->RB1->SetChecked(true);
    Form1->Time->SetPosition(1);
    const QString saved = dir + QStringLiteral("/photo.83p");
    SaveAs(saved);
    const QByteArray defaultBars = ReadFile(saved);

    // Moved bars shape the dithered tone, and the converter follows them too.
    Form1->TBar1->SetPosition(250);
    Form1->TBar2->SetPosition(400);
    Form1->TimerTimer(nullptr);
    SaveAs(saved);
    QVERIFY(vcl::testing::Messages().empty());
    const QString converted = dir + QStringLiteral("/converted.83p");
    const QString failed = RunConverter(
        {QStringLiteral("--dither"), QStringLiteral("--entire"), QStringLiteral("--name"),
         QStringLiteral("PHOTO"), QStringLiteral("--seconds"), QStringLiteral("1"),
         QStringLiteral("--thresholds"), QStringLiteral("250,400,450,600"),
         QStringLiteral("--seed"), QString::number(kSaveSecond), QStringLiteral("-o"), converted,
         picture});
    QVERIFY2(failed.isEmpty(), qPrintable(failed));
    QVERIFY(ReadFile(converted) == ReadFile(saved));
    QVERIFY(ReadFile(saved) != defaultBars);

    // Back to the bands, at once.
    ClickDithered();
    QVERIFY(!Form1->Dithered);
    Form1->DefClick(nullptr);
    const QRect preview(205, 5, 192, 125);
    QCOMPARE(Form1->ClientImage().copy(preview), bandsShown.copy(preview));
  }

  // With the key ending and Clear chosen after a save with Enter, the program
  // ignores Enter and ends at Clear.
  void keyEndingRunsToTheChosenKey() {
    const QString dir = NewDir();
    QVERIFY(OpenWithDefaultSelection(WriteBandPicture(dir)));
    Form1->RB2->SetChecked(true);
    Form1->RBP1->SetChecked(true);
    SaveAs(dir + QStringLiteral("/enter.83p"));
    Form1->RBP2->SetChecked(true);
    SaveAs(dir + QStringLiteral("/clear.83p"));
    QVERIFY(vcl::testing::Messages().empty());

    ti83::RunOptions options;
    options.maxTStates = 2 * kSecond;
    options.keys = {{ti83::Key::Enter, kSecond / 4, kSecond / 2},
                    {ti83::Key::Clear, kSecond, kSecond + kSecond / 4}};
    std::string error;
    const ti83::RunResult enter = RunOnModel(dir + QStringLiteral("/enter.83p"), options, error);
    QVERIFY2(error.empty(), error.c_str());
    const ti83::RunResult clear = RunOnModel(dir + QStringLiteral("/clear.83p"), options, error);
    QVERIFY2(error.empty(), error.c_str());
    QCOMPARE(enter.reason, ti83::EndReason::Returned);
    QVERIFY(enter.endTState < kSecond);
    QCOMPARE(clear.reason, ti83::EndReason::Returned);
    QVERIFY(clear.endTState >= kSecond);
  }
};

int main(int argc, char** argv) {
  EndToEnd tests;
  return opentest::RunTests(argc, argv, &tests);
}

#include "e2e_test.moc"
