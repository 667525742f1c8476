// The desktop tool's command line: a picture named on it is opened as File >
// Open opens one (checks, messages, selection window); --help and --version
// print without a window; anything else is refused before a window appears.
#include <QImage>
#include <QKeyEvent>
#include <QProcess>
#include <QTimer>

#include "gui_support.h"
#include "options/form2.h"

using namespace vcl;
using guitest::RunTool;

namespace {

// While alive, closes the selection window with a Space key whenever it is
// up and ready, and counts its showings.
class SelectionCloser {
 public:
  SelectionCloser() {
    QObject::connect(&poll_, &QTimer::timeout, [this] {
      if (Form2 == nullptr || !Form2->Visible() || !Form2->Ready || Form2->WorkBitmap == nullptr ||
          Form2->ModalResult() != mrNone)
        return;
      ++shows_;
      QKeyEvent space(QEvent::KeyPress, Qt::Key_Space, Qt::NoModifier, QStringLiteral(" "));
      QApplication::sendEvent(Form2->CheckBox1->Widget(), &space);
    });
    poll_.start(5);
  }
  int shows() const { return shows_; }

 private:
  QTimer poll_;
  int shows_ = 0;
};

struct ProcessResult {
  int code = -1;
  QString out, err;
};

// Runs the built tool. Without a display (and with the X11 platform, which
// needs one) anything that started the window system would fail.
ProcessResult RunBuiltTool(const QStringList& args, bool display) {
  QProcess process;
  QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
  env.remove("DISPLAY");
  env.remove("WAYLAND_DISPLAY");
  env.insert("QT_QPA_PLATFORM", display ? "offscreen" : "xcb");
  process.setProcessEnvironment(env);
  process.start(QStringLiteral(QUORVANE_EXE), args);
  ProcessResult result;
  if (!process.waitForFinished(30000)) {
    process.kill();
    process.waitForFinished();
    return result;
  }
  result.code = process.exitStatus() == QProcess::NormalExit ? process.exitCode() : -1;
  result.out = QString::fromLocal8Bit(process.readAllStandardOutput());
  result.err = QString::fromLocal8Bit(process.readAllStandardError());
  return result;
}

}  // namespace

class CommandLineTest : public QObject {
  Q_OBJECT

 private slots:
  void init() { sandbox_ = guitest::ToolSandbox(guitest::FirstRun::Done); }
  void cleanup() { sandbox_.reset(); }

  void pictureIsOpenedAtStart_data() {
    QTest::addColumn<int>("width");  // 0: no such file
    QTest::addColumn<int>("height");
    QTest::addColumn<int>("selectionShows");
    QTest::addColumn<QString>("message");  // the start of the one message, if any
    QTest::newRow("a picture within the limits") << 120 << 80 << 1 << QString();
    QTest::newRow("too small") << 95 << 64 << 0 << "Too small Image (min 96x64)";
    QTest::newRow("too large") << 701 << 64 << 0 << "Too large Image (max 700x550)";
    QTest::newRow("missing") << 0 << 0 << 0 << "Cannot open file";
  }
  void pictureIsOpenedAtStart() {
    QFETCH(int, width);
    QFETCH(int, height);
    QFETCH(int, selectionShows);
    QFETCH(QString, message);
    // A relative name, as typed in a terminal, from the current folder.
    if (width > 0) {
      QImage picture(width, height, QImage::Format_RGB32);
      picture.fill(qRgb(0, 0, 0));
      QVERIFY(picture.save(sandbox_->File("pic.bmp"), "BMP"));
    }
    SelectionCloser closer;
    bool loaded = false;
    int sourceWidth = 0;
    const auto run = RunTool(
        [&] {
          // The picture opens once the main window is up.
          QTRY_VERIFY(Form1->ImageLoaded || !testing::Messages().empty());
          loaded = Form1->ImageLoaded;
          if (Form1->SourceBitmap != nullptr) sourceWidth = Form1->SourceBitmap->Width();
          QVERIFY(Form1->Visible());
        },
        {QStringLiteral("pic.bmp")});
    QCOMPARE(run.code, 0);
    QVERIFY(run.shown);
    QCOMPARE(closer.shows(), selectionShows);
    QCOMPARE(loaded, selectionShows == 1);
    if (message.isEmpty()) {
      QVERIFY(testing::Messages().empty());
      QCOMPARE(sourceWidth, 96);  // the default selection, cropped
    } else {
      QCOMPARE(testing::Messages().size(), 1u);
      QVERIFY2(testing::Messages()[0].text.startsWith(message),
               qPrintable(testing::Messages()[0].text));
    }
  }

  void noArgumentOpensNothing() {
    SelectionCloser closer;
    const auto run = RunTool([] {
      QTest::qWait(50);
      QVERIFY(!Form1->ImageLoaded);
    });
    QVERIFY(run.shown);
    QCOMPARE(closer.shows(), 0);
    QVERIFY(testing::Messages().empty());
  }

  void unreadableCommandLineIsRefusedWithoutAWindow_data() {
    QTest::addColumn<QStringList>("args");
    QTest::newRow("unknown option") << QStringList{"--bogus"};
    QTest::newRow("two pictures") << QStringList{"a.bmp", "b.bmp"};
  }
  void unreadableCommandLineIsRefusedWithoutAWindow() {
    QFETCH(QStringList, args);
    const auto run = RunTool({}, args);
    QCOMPARE(run.code, 2);
    QVERIFY(!run.shown);
    QVERIFY(testing::Messages().empty());
  }

  void helpAndVersionPrintWithoutAWindow_data() {
    QTest::addColumn<QStringList>("args");
    QTest::addColumn<QString>("start");
    QTest::newRow("--help") << QStringList{"--help"} << "Usage: quorvane [PICTURE.bmp]";
    QTest::newRow("-h") << QStringList{"-h"} << "Usage: quorvane [PICTURE.bmp]";
    QTest::newRow("--version") << QStringList{"--version"} << "quorvane " QUORVANE_VERSION "\n";
  }
  void helpAndVersionPrintWithoutAWindow() {
    QFETCH(QStringList, args);
    QFETCH(QString, start);
    const ProcessResult r = RunBuiltTool(args, false);
    QCOMPARE(r.code, 0);
    QVERIFY2(r.out.startsWith(start), qPrintable(r.out));
    QVERIFY2(r.err.isEmpty(), qPrintable(r.err));
  }

  void badOptionOfTheBuiltToolExitsWithTwo() {
    const ProcessResult r = RunBuiltTool({"--bogus"}, true);
    QCOMPARE(r.code, 2);
    QVERIFY(r.err.contains("unknown option '--bogus'"));
    QVERIFY(r.err.contains("--help"));
  }

 private:
  std::unique_ptr<guitest::Sandbox> sandbox_;
};

QUORVANE_GUI_TEST_MAIN(CommandLineTest)

#include "command_line_test.moc"
