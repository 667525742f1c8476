// Start-up and end of the tool, run in-process: the first-run notice and its
// key, the template check, centring, the size lock, the designed window.
#include <unistd.h>

#include <QAction>
#include <QCheckBox>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QMenuBar>
#include <QPushButton>
#include <QRadioButton>
#include <QSlider>
#include <QTemporaryFile>
#include <cstdio>
#include <cstring>
#include <ctime>

#include "about/form3.h"
#include "gui_support.h"
#include "options/form2.h"

using namespace vcl;
using guitest::RunTool;

namespace {

const QString kNotice = QStringLiteral(
    "You use this program on your own risk. \nNo loss of data or property is compensated.");

// While alive, what is written to stderr goes to a file instead.
class StderrCapture {
 public:
  StderrCapture() {
    std::fflush(stderr);
    saved_ = ::dup(2);
    file_.open();
    ::dup2(file_.handle(), 2);
  }
  ~StderrCapture() { Restore(); }
  // Everything written so far; ends the capture.
  QString Text() {
    Restore();
    file_.seek(0);
    return QString::fromLocal8Bit(file_.readAll());
  }

 private:
  void Restore() {
    if (saved_ < 0) return;
    std::fflush(stderr);
    ::dup2(saved_, 2);
    ::close(saved_);
    saved_ = -1;
  }
  QTemporaryFile file_;
  int saved_ = -1;
};

}  // namespace

class StartupTest : public QObject {
  Q_OBJECT

 private slots:
  void init() { sandbox_ = guitest::ToolSandbox(guitest::FirstRun::NotYet); }
  void cleanup() { sandbox_.reset(); }

  void firstStartShowsTheNoticeOnce() {
    const QString key = sandbox_->ConfigFolder() + "/Quorvane";
    bool windowVisibleAtNotice = true, keyThereAtNotice = true;
    testing::SetMessageHook([&](const testing::Message&) {
      windowVisibleAtNotice = Form1 != nullptr && Form1->Visible();
      keyThereAtNotice = QFileInfo::exists(key);
    });
    const auto first = RunTool();
    QCOMPARE(first.code, 0);
    QVERIFY(first.shown);
    QCOMPARE(testing::Messages().size(), 1u);
    QCOMPARE(testing::Messages()[0].text, kNotice);
    QCOMPARE(testing::Messages()[0].caption, QStringLiteral("Warning"));
    QVERIFY(!testing::Messages()[0].error);
    QVERIFY(!windowVisibleAtNotice);
    QVERIFY(!keyThereAtNotice);
    QVERIFY(QFileInfo(key).isDir());
    QVERIFY(QDir(key).entryList(QDir::AllEntries | QDir::NoDotAndDotDot).isEmpty());

    testing::ClearMessages();
    QVERIFY(RunTool().shown);
    QCOMPARE(testing::Messages().size(), 0u);

    // Without the key the notice returns.
    QVERIFY(QDir(key).removeRecursively());
    QVERIFY(RunTool().shown);
    QCOMPARE(testing::Messages().size(), 1u);
  }

  void keyThatCannotBeMadeDoesNotStopTheStart_data() {
    QTest::addColumn<bool>("fileInTheWay");
    QTest::newRow("a file where the key's folder goes") << true;
    QTest::newRow("read-only configuration folder") << false;
  }
  void keyThatCannotBeMadeDoesNotStopTheStart() {
    QFETCH(bool, fileInTheWay);
    if (fileInTheWay) {
      guitest::WriteFile(sandbox_->ConfigFolder() + "/Quorvane", "x");
    } else {
      if (geteuid() == 0) QSKIP("file permissions do not bind root");
      QVERIFY(QFile::setPermissions(sandbox_->ConfigFolder(), QFile::ReadOwner | QFile::ExeOwner));
    }
    for (int start = 0; start < 2; ++start) {
      testing::ClearMessages();
      const auto run = RunTool();
      QCOMPARE(run.code, 0);
      QVERIFY(run.shown);
      // Only the notice, at every start, as the key is still missing.
      QCOMPARE(testing::Messages().size(), 1u);
      QCOMPARE(testing::Messages()[0].text, kNotice);
    }
    QFile::setPermissions(sandbox_->ConfigFolder(),
                          QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
  }

  void unusableTemplateEndsTheTool_data() {
    QTest::addColumn<QByteArray>("contents");  // empty and no file: missing
    QTest::addColumn<bool>("present");
    QTest::addColumn<bool>("firstStart");
    QTest::addColumn<QString>("reason");  // on stderr, after the path
    const QByteArray good = guitest::TemplateBytes();
    QByteArray wrongSignature = good;
    wrongSignature[2] = 'X';
    QTest::newRow("missing") << QByteArray() << false << false << "not found";
    QTest::newRow("missing, first start") << QByteArray() << false << true << "not found";
    QTest::newRow("empty") << QByteArray() << true << false << ": 0 bytes";
    QTest::newRow("short") << good.left(6000) << true << false << ": 6000 bytes";
    QTest::newRow("long") << good + QByteArray(1, 'x') << true << false << ": 6574 bytes";
    QTest::newRow("wrong signature")
        << wrongSignature << true << false << ": no program file signature";
  }
  void unusableTemplateEndsTheTool() {
    QFETCH(QByteArray, contents);
    QFETCH(bool, present);
    QFETCH(bool, firstStart);
    QFETCH(QString, reason);
    QFile::remove(sandbox_->File("config.dat"));
    if (present) guitest::WriteFile(sandbox_->File("config.dat"), contents);
    if (!firstStart) QDir(sandbox_->ConfigFolder()).mkpath("Quorvane");

    StderrCapture stderrCapture;
    const auto run = RunTool();
    const QString said = stderrCapture.Text();
    QVERIFY2(said.contains(reason), qPrintable(said));
    if (present) QVERIFY2(said.contains(sandbox_->File("config.dat")), qPrintable(said));
    QCOMPARE(run.code, 0);
    QVERIFY(!run.shown);
    QVERIFY(Form1 == nullptr && Form2 == nullptr && Form3 == nullptr);
    const auto& messages = testing::Messages();
    QCOMPARE(messages.size(), firstStart ? 2u : 1u);
    QCOMPARE(messages.back().text, QStringLiteral("Error in data"));
    QVERIFY(messages.back().caption.isEmpty());
    if (firstStart) QCOMPARE(messages.front().text, kNotice);
  }

  // A file named like the template in the folder the tool starts from is not
  // looked at: the user's own template is used, and the window opens.
  void strayTemplateInTheCurrentFolderIsIgnored() {
    testing::SetDataSearchPath({});
    guitest::WriteFile(sandbox_->File("config.dat"), "not a template");
    QVERIFY(QDir(sandbox_->ConfigFolder()).mkpath("Quorvane"));
    QByteArray personal = guitest::TemplateBytes();
    personal[100] = 'u';
    guitest::WriteFile(sandbox_->ConfigFolder() + "/Quorvane/config.dat", personal);
    const auto run = RunTool([] { QCOMPARE(Form1->Templates[0].bytes[100], std::uint8_t('u')); });
    QVERIFY(run.shown);
    QVERIFY(testing::Messages().empty());
  }

  void centredOnTheScreen_data() {
    QTest::addColumn<int>("screenWidth");
    QTest::addColumn<int>("screenHeight");
    QTest::addColumn<int>("left");
    QTest::addColumn<int>("top");
    QTest::newRow("1024x768") << 1024 << 768 << 292 << 86;
    QTest::newRow("800x600") << 800 << 600 << 180 << 2;
    QTest::newRow("640x480") << 640 << 480 << 100 << -57;  // truncated toward zero
  }
  void centredOnTheScreen() {
    QFETCH(int, screenWidth);
    QFETCH(int, screenHeight);
    QFETCH(int, left);
    QFETCH(int, top);
    testing::SetScreenSize(screenWidth, screenHeight);
    const auto run = RunTool([&] {
      QCOMPARE(Form1->Left(), left);
      QCOMPARE(Form1->Top(), top);
    });
    QVERIFY(run.shown);
  }

  void sizeIsLocked() {
    RunTool([] {
      QCOMPARE(Form1->FixedWidth, 410);
      QCOMPARE(Form1->FixedHeight, 565);
      for (QSize attempt : {QSize(600, 700), QSize(300, 200), QSize(402, 600)}) {
        Form1->Window()->resize(attempt);
        QApplication::processEvents();
        QCOMPARE(Form1->Width(), 410);
        QCOMPARE(Form1->Height(), 565);
        QCOMPARE(Form1->ClientWidget()->size(), QSize(402, 519));
      }
      const Qt::WindowFlags flags = Form1->Window()->windowFlags();
      QVERIFY(!(flags & Qt::WindowMinimizeButtonHint));
      QVERIFY(!(flags & Qt::WindowMaximizeButtonHint));
      QVERIFY(flags & Qt::WindowCloseButtonHint);
    });
  }

  void theOtherWindowsWaitHidden() {
    RunTool([] {
      QCOMPARE(Application->MainForm(), static_cast<TForm*>(Form1));
      QCOMPARE(Form1->Caption(), QStringLiteral("Quorvane"));
      QVERIFY(Form2 != nullptr && !Form2->Visible());
      QCOMPARE(Form2->Caption(), QStringLiteral("Image-Press key when ready"));
      QVERIFY(Form3 != nullptr && !Form3->Visible());
      QCOMPARE(Form3->Caption(), QStringLiteral("Press a key to close"));
      QVERIFY(!Form1->Window()->windowIcon().isNull());
    });
  }

  // Every text of the main window is on screen, inside the window.
  void textsTheUserSees_data() {
    QTest::addColumn<QString>("text");
    for (const char* text : {"Black", "Dark Grey", "Grey", "Light Grey", "+", "-", "No BMP-image",
                             "loaded", "BMP-image", "Ti83 image", "Name of the program on the TI83",
                             "The program terminates throught:", "10 seconds", "ZPICTURE", "Time",
                             "Key", "Enter", "Clear", "Default"})
      QTest::newRow(text) << QString(text);
  }
  void textsTheUserSees() {
    QFETCH(QString, text);
    RunTool([&] {
      QWidget* shown = nullptr;
      for (QWidget* w : Form1->ClientWidget()->findChildren<QWidget*>()) {
        QString t;
        if (auto* label = qobject_cast<QLabel*>(w)) t = label->text();
        if (auto* edit = qobject_cast<QLineEdit*>(w)) t = edit->text();
        if (auto* button = qobject_cast<QAbstractButton*>(w)) t = button->text();
        if (t == text && w->isVisible()) shown = w;
      }
      QVERIFY(shown != nullptr);
      const QRect at(shown->mapTo(Form1->ClientWidget(), QPoint(0, 0)), shown->size());
      QVERIFY(Form1->ClientWidget()->rect().contains(at));
    });
  }

  // Each grey's name stands level with its threshold bar, black at the top.
  void barsAndTheirNames() {
    RunTool([] {
      const std::pair<TTrackBar*, TLabel*> rows[] = {{Form1->TBar1, Form1->Label1},
                                                     {Form1->TBar2, Form1->Label2},
                                                     {Form1->TBar3, Form1->Label3},
                                                     {Form1->TBar4, Form1->Label4}};
      QStringList names;
      int lastTop = -1;
      for (const auto& [bar, label] : rows) {
        names << label->Caption();
        QVERIFY(bar->Top() > lastTop);
        lastTop = bar->Top();
        QVERIFY(label->Left() >= bar->Left() + bar->Width());
        QVERIFY(label->Top() < bar->Top() + bar->Height() && bar->Top() < label->Top() + 20);
      }
      QCOMPARE(names, (QStringList{"Black", "Dark Grey", "Grey", "Light Grey"}));
    });
  }

  // The bars as a keyboard user moves them: 0 to 767, steps of 1 and 50.
  void barsMoveByKey_data() {
    QTest::addColumn<int>("bar");
    QTest::addColumn<int>("key");
    QTest::addColumn<int>("position");
    const int keys[] = {Qt::Key_Home, Qt::Key_End, Qt::Key_Right, Qt::Key_PageUp};
    const char* keyNames[] = {"Home", "End", "Right", "PageUp"};
    const int starts[] = {150, 300, 450, 600};
    for (int bar = 0; bar < 4; ++bar) {
      const int expected[] = {0, 767, starts[bar] + 1, starts[bar] + 50};
      for (int k = 0; k < 4; ++k)
        QTest::addRow("TBar%d %s", bar + 1, keyNames[k]) << bar << keys[k] << expected[k];
    }
  }
  void barsMoveByKey() {
    QFETCH(int, bar);
    QFETCH(int, key);
    QFETCH(int, position);
    RunTool([&] {
      TTrackBar* bars[] = {Form1->TBar1, Form1->TBar2, Form1->TBar3, Form1->TBar4};
      QTest::keyClick(bars[bar]->Slider(), Qt::Key(key));
      QCOMPARE(bars[bar]->Position(), position);
    });
  }

  // A picture saved straight after the start carries the start-up settings:
  // the name ZPICTURE, the end after 10 seconds, the default bars; and with
  // the key ending chosen, the Enter key.
  void saveAfterStartCarriesTheDefaults() {
    RunTool([this] {
      // Greys on both sides of each default threshold (150, 300, 450, 600
      // for the sum of red, green and blue): level 4 down to 0.
      const std::uint8_t greys[] = {49, 50, 99, 100, 149, 150, 199, 200};
      const int levels[] = {4, 3, 3, 2, 2, 1, 1, 0};
      for (int y = 0; y < calcfile::kCaptureHeight; ++y)
        for (int x = 0; x < calcfile::kCaptureWidth; ++x)
          std::memset(Form1->RgbPixels[y][x], greys[x / 2 % 8], 3);
      Form1->Sample.hasCapture = true;
      Form1->Captured = true;
      Form1->ImageLoaded = true;
      Form1->SeedClock = [] { return std::time_t(42); };
      testing::ClearMessages();  // the first-run notice
      const QString timed = sandbox_->File("timed.83p"), keyed = sandbox_->File("keyed.83p");
      testing::SetNextFileName(timed);
      Form1->Save1->Action()->trigger();
      guitest::ClickIndicator(Form1->RB2->Widget());
      testing::SetNextFileName(keyed);
      Form1->Save1->Action()->trigger();
      QCOMPARE(testing::Messages().size(), 0u);

      QFile file(timed);
      QVERIFY(file.open(QIODevice::ReadOnly));
      const QByteArray bytes = file.readAll();
      QCOMPARE(bytes.mid(calcfile::kNameOffset, 8), QByteArray("ZPICTURE"));
      QCOMPARE(bytes.mid(calcfile::kTi83.endingFlagOffset, 5), QByteArray("100C8"));
      for (int x = 0; x < calcfile::kScreenWidth; ++x) {
        int set = 0;
        for (int k = 0; k < calcfile::kPlaneCount; ++k) {
          const char* hex = bytes.constData() + calcfile::kTi83.pictureOffset() +
                            k * calcfile::kTi83.planeLength() + 2 * (x / 8);
          if (QByteArray(hex, 2).toUInt(nullptr, 16) & (0x80 >> (x % 8))) ++set;
        }
        QCOMPARE(set, levels[x % 8]);
      }
      QFile other(keyed);
      QVERIFY(other.open(QIODevice::ReadOnly));
      const QByteArray key = other.readAll();
      QCOMPARE(key[int(calcfile::kTi83.endingFlagOffset)], '0');
      QCOMPARE(key[int(calcfile::kTi83.keyFlagOffset)], '1');
    });
  }

  void menusAndDialogs() {
    RunTool([] {
      // The menu, in order.
      const QList<QAction*> top = Form1->Window()->findChild<QMenuBar*>()->actions();
      QStringList seen;
      for (QAction* menu : top) {
        // The captions as shown, without the marks of their access letters.
        seen << menu->text().remove('&') + ":";
        for (QAction* item : menu->menu()->actions())
          seen << (item->isSeparator() ? QStringLiteral("-") : item->text().remove('&'));
      }
      QCOMPARE(seen, (QStringList{"File:", "Open", "Save", "Send to Calculator...", "-", "Exit",
                                  "Help:", "Help", "About"}));

      // The picture dialog offers bitmaps.
      testing::SetNextFileCancel();
      Form1->Open1->Action()->trigger();
      QCOMPARE(testing::FileDialogs().size(), 1u);
      QCOMPARE(testing::FileDialogs()[0].filter, QStringLiteral("Bitmaps (*.bmp)|*.bmp"));
      QCOMPARE(testing::FileDialogs()[0].defaultExt, QStringLiteral("bmp"));

      // Tab order: the bars, the name, Time, the ending.
      QWidget* order[] = {Form1->TBar1->Widget(), Form1->TBar2->Widget(), Form1->TBar3->Widget(),
                          Form1->TBar4->Widget(), Form1->Edit1->Widget(), Form1->Time->Widget(),
                          Form1->RB1->Widget(),   Form1->RB2->Widget()};
      for (int i = 0; i + 1 < 8; ++i) {
        QWidget* next = order[i]->nextInFocusChain();
        while (next->focusPolicy() == Qt::NoFocus) next = next->nextInFocusChain();
        QCOMPARE(next, order[i + 1]);
      }
    });
  }

  // F10 opens the menu bar, Alt and a menu's first letter open that menu;
  // the captions keep their designed text, and the separator is a bare line.
  // The Dithered choice is off for a new user, reached by Tab after Default
  // and toggled by Space, and kept for the next start; a damaged settings
  // file starts with it off.
  void ditheredChoiceIsRemembered() {
    const QString settings = sandbox_->ConfigFolder() + "/Quorvane/settings";
    RunTool([] {
      QVERIFY(!Form1->Dithered);
      QVERIFY(!Form1->DitherBox->Checked());
      QCOMPARE(Form1->DitherBox->Caption(), QStringLiteral("Dithered"));
      QVERIFY(guitest::ActivateMainWindow());
      Form1->Def->Widget()->setFocus();
      QTest::keyClick(QApplication::focusWidget(), Qt::Key_Tab);
      QCOMPARE(QApplication::focusWidget(), static_cast<QWidget*>(Form1->DitherBox->Box()));
      QTest::keyClick(Form1->DitherBox->Box(), Qt::Key_Space);
      QVERIFY(Form1->DitherBox->Checked());
      QVERIFY(Form1->Dithered);
    });
    QVERIFY(QFileInfo::exists(settings));
    RunTool([] {
      QVERIFY(Form1->Dithered);
      QVERIFY(Form1->DitherBox->Checked());
      guitest::ClickIndicator(Form1->DitherBox->Box());
      QVERIFY(!Form1->Dithered);
    });
    RunTool([] { QVERIFY(!Form1->Dithered); });

    guitest::WriteFile(settings, QByteArray("Dithered=\xff\x00\x01garbage", 20));
    testing::ClearMessages();
    const auto damaged = RunTool([] {
      QVERIFY(!Form1->Dithered);
      QVERIFY(!Form1->DitherBox->Checked());
    });
    QVERIFY(damaged.shown);
    QCOMPARE(testing::Messages().size(), 0u);
  }

  void menusByKeyboard() {
    RunTool([] {
      QVERIFY(guitest::ActivateMainWindow());
      QWidget* window = Form1->Window();
      auto* bar = window->findChild<QMenuBar*>();
      QVERIFY(bar != nullptr);
      QVERIFY(Form1->N1->Action()->text().isEmpty());
      QCOMPARE(Form1->File1->Caption(), QStringLiteral("File"));

      QTest::keyClick(window, Qt::Key_F10);
      QCOMPARE(bar->activeAction(), Form1->File1->Action());
      QTest::keyClick(QApplication::focusWidget(), Qt::Key_Escape);
      if (QWidget* popup = QApplication::activePopupWidget()) popup->close();

      const struct {
        Qt::Key key;
        TMenuItem* menu;
      } menus[] = {{Qt::Key_F, Form1->File1}, {Qt::Key_H, Form1->Help1}};
      for (const auto& m : menus) {
        QVERIFY(guitest::ActivateMainWindow());
        QTest::keyClick(window, m.key, Qt::AltModifier);
        QTRY_VERIFY(m.menu->SubMenu()->isVisible());
        QCOMPARE(QApplication::activePopupWidget(), m.menu->SubMenu());
        m.menu->SubMenu()->close();
        QTRY_VERIFY(QApplication::activePopupWidget() == nullptr);
      }
      QVERIFY(Form1->Visible());
    });
  }

  void placeholdersArePainted() {
    RunTool([] {
      const QImage shown = Form1->ClientImage();
      const QRgb black = qRgb(0, 0, 0), white = qRgb(255, 255, 255);
      struct Case {
        int x, y;
        QRgb expected;
      } cases[] = {
          {5, 5, black},
          {196, 132, black},
          {10, 120, white},
          {100, 20, white},  // Shape1
          {205, 5, black},
          {396, 132, black},
          {300, 70, white},
          {390, 120, white},                     // Shape2
          {201, 70, ToQColor(clBtnFace).rgb()},  // between
          {398, 150, ToQColor(clBtnFace).rgb()},
      };
      for (const Case& c : cases)
        QVERIFY2(shown.pixel(c.x, c.y) == c.expected,
                 qPrintable(QString("%1,%2").arg(c.x).arg(c.y)));
    });
  }

  void endFreesTheOpenedPicture() {
    struct CountedBitmap : TBitmap {
      explicit CountedBitmap(int& count) : count_(count) {}
      ~CountedBitmap() override { ++count_; }
      int& count_;
    };
    int freed = 0;
    const auto run = RunTool([&] { Form1->SourceBitmap = new CountedBitmap(freed); });
    QCOMPARE(run.code, 0);
    QCOMPARE(freed, 1);
  }

  void closeBoxEndsTheToolLikeExit() {
    int calls = 0;
    testing::SetRunHook([&] {
      ++calls;
      Form1->Window()->close();
    });
    static char name[] = "quorvane";
    char* argv[] = {name, nullptr};
    QCOMPARE(RunQuorvane(1, argv), 0);
    QCOMPARE(calls, 1);
    QVERIFY(Form1 == nullptr);
  }

 private:
  std::unique_ptr<guitest::Sandbox> sandbox_;
};

QUORVANE_GUI_TEST_MAIN(StartupTest)
#include "startup_test.moc"
