// The tool under a real window manager: openbox on Xvfb, started by
// with_openbox.sh. Reads what each window tells the window manager (its size
// hints, Motif hints and the actions openbox then allows), tries to resize the
// main window, and presses F1. Every wait polls the window system with a
// generous bound; nothing waits a fixed time.
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QFont>
#include <QFontMetrics>
#include <QGuiApplication>
#include <QImage>
#include <QProcess>
#include <QRegularExpression>
#include <QScreen>
#include <QTemporaryDir>
#include <QTest>
#include <algorithm>
#include <memory>
#include <vector>

namespace {

constexpr int kWaitMs = 60000;  // the bound of every wait on the window system

// Motif hint bits (the layout window managers read from _MOTIF_WM_HINTS).
constexpr unsigned kMwmFlagFunctions = 1, kMwmFlagDecorations = 2;
constexpr unsigned kMwmFuncMinimize = 0x08, kMwmFuncMaximize = 0x10, kMwmFuncClose = 0x20;
constexpr unsigned kMwmDecorMenu = 0x10, kMwmDecorMinimize = 0x20, kMwmDecorMaximize = 0x40;

// Runs an X tool: whether it ran and succeeded within the bound, and what
// it printed.
bool Run(const QString& program, const QStringList& args, QString* output = nullptr) {
  QProcess p;
  p.start(program, args);
  if (!p.waitForFinished(kWaitMs)) {
    p.kill();
    p.waitForFinished();
    return false;
  }
  if (output != nullptr) *output = QString::fromLocal8Bit(p.readAllStandardOutput());
  return p.exitStatus() == QProcess::NormalExit && p.exitCode() == 0;
}

QString Output(const QString& program, const QStringList& args) {
  QString output;
  Run(program, args, &output);
  return output;
}

QString XProp(const QString& window, const QString& property) {
  return Output(QStringLiteral("xprop"), {QStringLiteral("-id"), window, property});
}

// The numbers after '=' in an xprop line ("_MOTIF_WM_HINTS(...) = 0x3, 0x26").
QList<unsigned> Numbers(const QString& line) {
  QList<unsigned> numbers;
  const QString values = line.section(QLatin1Char('='), 1);
  for (const QString& v : values.split(QLatin1Char(','), Qt::SkipEmptyParts)) {
    bool ok = false;
    const unsigned n = v.trimmed().toUInt(&ok, 0);
    if (ok) numbers << n;
  }
  return numbers;
}

QSize HintSize(const QString& hints, const char* which) {
  const QRegularExpression re(QStringLiteral("%1 size: (\\d+) by (\\d+)").arg(which));
  const QRegularExpressionMatch m = re.match(hints);
  return m.hasMatch() ? QSize(m.captured(1).toInt(), m.captured(2).toInt()) : QSize();
}

// A window's client area on the screen.
QRect Geometry(const QString& window) {
  const QString info = Output(QStringLiteral("xwininfo"), {QStringLiteral("-id"), window});
  auto value = [&](const char* key) {
    const QRegularExpression re(QStringLiteral("%1:\\s+(-?\\d+)").arg(key));
    return re.match(info).captured(1).toInt();
  };
  return QRect(value("Absolute upper-left X"), value("Absolute upper-left Y"), value("Width"),
               value("Height"));
}

// Left, right, top, bottom of the frame openbox put around the window.
QList<unsigned> FrameExtents(const QString& window) {
  return Numbers(XProp(window, QStringLiteral("_NET_FRAME_EXTENTS")));
}

// Makes the window active and types keys into it (XTEST, as a user would).
void Type(const QString& window, const QStringList& keys) {
  QVERIFY(Run(QStringLiteral("xdotool"),
              {QStringLiteral("windowactivate"), QStringLiteral("--sync"), window}));
  QVERIFY(Run(QStringLiteral("xdotool"), QStringList{QStringLiteral("key")} + keys));
}

// The largest square of pure black inside the image: a window area that
// nothing painted shows black on Xvfb.
int LargestBlackSquare(const QImage& image) {
  const QImage img = image.convertToFormat(QImage::Format_RGB32);
  std::vector<int> prev(img.width() + 1, 0), cur(img.width() + 1, 0);
  int best = 0;
  for (int y = 0; y < img.height(); ++y) {
    const auto* row = reinterpret_cast<const QRgb*>(img.constScanLine(y));
    for (int x = 0; x < img.width(); ++x) {
      if (qRed(row[x]) == 0 && qGreen(row[x]) == 0 && qBlue(row[x]) == 0)
        cur[x + 1] = 1 + std::min({prev[x], prev[x + 1], cur[x]});
      else
        cur[x + 1] = 0;
      best = std::max(best, cur[x + 1]);
    }
    std::swap(prev, cur);
  }
  return best;
}

// One run of the tool, in a home folder of its own.
class Tool {
 public:
  enum class Start { Normal, BrokenTemplate };

  Tool(Start start, const QStringList& args = {}) {
    const QString config = home_.path() + QStringLiteral("/config");
    // The key that records the first-run notice as seen (a folder).
    QDir().mkpath(config + QStringLiteral("/Quorvane"));
    if (start == Start::BrokenTemplate) {
      // A personal template is looked up first: a short one cannot be used.
      QDir().mkpath(config + QStringLiteral("/Quorvane"));
      QFile file(config + QStringLiteral("/Quorvane/config.dat"));
      if (file.open(QIODevice::WriteOnly)) file.write("too short");
    }
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert(QStringLiteral("HOME"), home_.path());
    env.insert(QStringLiteral("XDG_CONFIG_HOME"), config);
    process_.setProcessEnvironment(env);
    process_.setProcessChannelMode(QProcess::ForwardedChannels);
    process_.start(QString::fromLocal8Bit(qgetenv("QUORVANE_EXE")), args);
  }
  ~Tool() {
    process_.kill();
    process_.waitForFinished();
  }

  // The id of the tool's visible window whose title (the one the window
  // manager shows) matches, once openbox manages it; a null string when none
  // does within the bound.
  QString WaitWindow(const QString& titlePattern) {
    const QRegularExpression title(titlePattern);
    const QString pid = QString::number(process_.processId());
    QElapsedTimer clock;
    clock.start();
    while (clock.elapsed() < kWaitMs) {
      const QString windows =
          Output(QStringLiteral("xdotool"), {QStringLiteral("search"), QStringLiteral("--all"),
                                             QStringLiteral("--onlyvisible"),
                                             QStringLiteral("--pid"), pid, QStringLiteral(".*")});
      for (const QString& window : windows.split(QLatin1Char('\n'), Qt::SkipEmptyParts)) {
        const QString name = XProp(window, QStringLiteral("_NET_WM_NAME"));
        const QString shown = name.section(QLatin1Char('"'), 1, -2);
        // openbox has managed it once it has set the actions it allows.
        if (title.match(shown).hasMatch() &&
            XProp(window, QStringLiteral("_NET_WM_ALLOWED_ACTIONS")).contains(QLatin1Char('=')))
          return window;
      }
      QTest::qWait(50);
    }
    return QString();
  }

 private:
  QTemporaryDir home_;
  QProcess process_;
};

enum class Open { MainWindow, Selection, About, MessageBox };

}  // namespace

Q_DECLARE_METATYPE(Open)

class WindowManagerTest : public QObject {
  Q_OBJECT

 private:
  // Starts the tool and brings up the window; its id, or null.
  QString Show(Open open, std::unique_ptr<Tool>& tool) {
    switch (open) {
      case Open::MainWindow:
        tool = std::make_unique<Tool>(Tool::Start::Normal);
        return tool->WaitWindow(QStringLiteral("^Quorvane$"));
      case Open::Selection: {
        const QString picture = pictures_.filePath(QStringLiteral("picture.bmp"));
        QImage image(160, 100, QImage::Format_RGB32);
        image.fill(Qt::darkCyan);
        if (!image.save(picture)) return QString();
        tool = std::make_unique<Tool>(Tool::Start::Normal, QStringList{picture});
        return tool->WaitWindow(QStringLiteral("^Image-Press key when ready$"));
      }
      case Open::About: {
        tool = std::make_unique<Tool>(Tool::Start::Normal);
        const QString main = tool->WaitWindow(QStringLiteral("^Quorvane$"));
        if (main.isEmpty()) return main;
        // Help > About from the keyboard.
        Type(main, {QStringLiteral("alt+h"), QStringLiteral("a")});
        return tool->WaitWindow(QStringLiteral("^Press a key to close$"));
      }
      case Open::MessageBox:
        // "Error in data": a narrow box under the application's name.
        tool = std::make_unique<Tool>(Tool::Start::BrokenTemplate);
        return tool->WaitWindow(QStringLiteral("^Quorvane$"));
    }
    return QString();
  }

  QTemporaryDir pictures_;

 private slots:
  void initTestCase() {
    QVERIFY2(!qEnvironmentVariableIsEmpty("QUORVANE_EXE"), "QUORVANE_EXE names the tool");
    QVERIFY(pictures_.isValid());
  }

  // What each window asks of the window manager, and what openbox allows.
  void framesAsDesigned_data() {
    QTest::addColumn<Open>("open");
    QTest::addColumn<bool>("closeBox");  // close button and window menu
    QTest::newRow("main window") << Open::MainWindow << true;
    QTest::newRow("selection window") << Open::Selection << false;
    QTest::newRow("about window") << Open::About << true;
    QTest::newRow("message box") << Open::MessageBox << true;
  }
  void framesAsDesigned() {
    QFETCH(Open, open);
    QFETCH(bool, closeBox);
    std::unique_ptr<Tool> tool;
    const QString window = Show(open, tool);
    QVERIFY2(!window.isEmpty(), "the window did not show");

    // Fixed size: minimum = maximum = the size it has.
    const QString hints = XProp(window, QStringLiteral("WM_NORMAL_HINTS"));
    const QSize min = HintSize(hints, "minimum"), max = HintSize(hints, "maximum");
    QVERIFY2(min.isValid() && min == max, qPrintable(hints));
    QCOMPARE(Geometry(window).size(), min);

    // Title-bar buttons: never minimise or maximise; close and the window
    // menu as designed.
    const QList<unsigned> motif = Numbers(XProp(window, QStringLiteral("_MOTIF_WM_HINTS")));
    QCOMPARE(motif.size(), 5);
    const unsigned flags = motif[0], functions = motif[1], decorations = motif[2];
    QVERIFY(flags & kMwmFlagFunctions);
    QVERIFY(!(functions & (kMwmFuncMinimize | kMwmFuncMaximize)));
    QCOMPARE(bool(functions & kMwmFuncClose), closeBox);
    if (flags & kMwmFlagDecorations) {
      QVERIFY(!(decorations & (kMwmDecorMinimize | kMwmDecorMaximize)));
      QCOMPARE(bool(decorations & kMwmDecorMenu), closeBox);
    }

    // So openbox offers no resizing and no maximising.
    const QString actions = XProp(window, QStringLiteral("_NET_WM_ALLOWED_ACTIONS"));
    QVERIFY2(actions.contains(QLatin1String("_NET_WM_ACTION_MOVE")), qPrintable(actions));
    for (const char* refused :
         {"_NET_WM_ACTION_RESIZE", "_NET_WM_ACTION_MAXIMIZE_HORZ", "_NET_WM_ACTION_MAXIMIZE_VERT"})
      QVERIFY2(!actions.contains(QLatin1String(refused)), qPrintable(actions));
    if (closeBox) QVERIFY(actions.contains(QLatin1String("_NET_WM_ACTION_CLOSE")));
  }

  // openbox's title bar holds the icon, three buttons and the title, in its
  // theme's bold 8-point sans: a narrow box is wide enough for all of it.
  void narrowMessageBoxFitsItsTitle() {
    std::unique_ptr<Tool> tool;
    const QString box = Show(Open::MessageBox, tool);
    QVERIFY2(!box.isEmpty(), "the message box did not show");
    const QList<unsigned> frame = FrameExtents(box);
    QCOMPARE(frame.size(), 4);
    const int frameWidth = Geometry(box).width() + int(frame[0] + frame[1]);
    const QFont titleFont(QStringLiteral("Sans"), 8, QFont::Bold);
    const int title = QFontMetrics(titleFont).horizontalAdvance(QStringLiteral("Quorvane"));
    const int buttons = 4 * 20;  // icon, iconify, maximise, close with their spacing
    QVERIFY2(frameWidth >= title + buttons + 16,
             qPrintable(QStringLiteral("frame %1 px, title %2 px").arg(frameWidth).arg(title)));
  }

  // Dragging the border is refused: the window keeps its size and the screen
  // shows no unpainted (black) area in it.
  void mainWindowKeepsItsSize() {
    std::unique_ptr<Tool> tool;
    const QString window = Show(Open::MainWindow, tool);
    QVERIFY2(!window.isEmpty(), "the main window did not show");
    const QRect before = Geometry(window);
    QVERIFY(Run(QStringLiteral("xdotool"), {QStringLiteral("windowsize"), window,
                                            QStringLiteral("580"), QStringLiteral("686")}));
    // openbox handles requests in order: once a later move has happened, it
    // has answered the resize.
    QVERIFY(Run(QStringLiteral("xdotool"),
                {QStringLiteral("windowmove"), QStringLiteral("--sync"), window,
                 QString::number(before.x() + 10), QString::number(before.y() + 10)}));
    QCOMPARE(Geometry(window).size(), before.size());

    int black = 0;
    QImage shot;
    QElapsedTimer clock;
    clock.start();
    do {
      if (clock.elapsed() > 0) QTest::qWait(50);
      const QRect area = Geometry(window);
      shot = QGuiApplication::primaryScreen()
                 ->grabWindow(0, area.x(), area.y(), area.width(), area.height())
                 .toImage();
      black = LargestBlackSquare(shot);
    } while (black >= 16 && clock.elapsed() < kWaitMs);
    shot.save(QStringLiteral("main-window-after-resize.png"));
    QVERIFY2(shot.size() == before.size(), "the screen grab missed the window");
    QVERIFY2(black < 16, qPrintable(QStringLiteral("a black area of %1 px square").arg(black)));
  }

  void f1OpensTheHelp() {
    std::unique_ptr<Tool> tool;
    const QString window = Show(Open::MainWindow, tool);
    QVERIFY2(!window.isEmpty(), "the main window did not show");
    Type(window, {QStringLiteral("F1")});
    QVERIFY2(!tool->WaitWindow(QStringLiteral("^Quorvane help$")).isEmpty(),
             "F1 opened no help window");
  }
};

QTEST_MAIN(WindowManagerTest)
#include "wm_test.moc"
