// Start-up and end of the tool, run in-process: the first-run notice and its
// key, the template check, centring, the size lock, the designed window.
#include <unistd.h>

#include <QAction>
#include <QCheckBox>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QPushButton>
#include <QRadioButton>
#include <QSlider>

#include "about/form3.h"
#include "gui_support.h"
#include "options/form2.h"

using namespace vcl;
using guitest::RunTool;

namespace {

const QString kNotice = QStringLiteral(
    "You use this program on your own risk. \nNo loss of data or property is compensated.");

}  // namespace

class StartupTest : public QObject {
  Q_OBJECT

 private slots:
  void init() {
    sandbox_ = std::make_unique<guitest::Sandbox>();
    guitest::WriteFile(sandbox_->File("config.dat"), guitest::TemplateBytes());
  }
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
    const QByteArray good = guitest::TemplateBytes();
    QByteArray wrongSignature = good;
    wrongSignature[2] = 'X';
    QTest::newRow("missing") << QByteArray() << false << false;
    QTest::newRow("missing, first start") << QByteArray() << false << true;
    QTest::newRow("empty") << QByteArray() << true << false;
    QTest::newRow("short") << good.left(6000) << true << false;
    QTest::newRow("long") << good + QByteArray(1, 'x') << true << false;
    QTest::newRow("wrong signature") << wrongSignature << true << false;
  }
  void unusableTemplateEndsTheTool() {
    QFETCH(QByteArray, contents);
    QFETCH(bool, present);
    QFETCH(bool, firstStart);
    QFile::remove(sandbox_->File("config.dat"));
    if (present) guitest::WriteFile(sandbox_->File("config.dat"), contents);
    if (!firstStart) QDir(sandbox_->ConfigFolder()).mkpath("Quorvane");

    const auto run = RunTool();
    QCOMPARE(run.code, 0);
    QVERIFY(!run.shown);
    QVERIFY(Form1 == nullptr && Form2 == nullptr && Form3 == nullptr);
    const auto& messages = testing::Messages();
    QCOMPARE(messages.size(), firstStart ? 2u : 1u);
    QCOMPARE(messages.back().text, QStringLiteral("Error in data"));
    QVERIFY(messages.back().caption.isEmpty());
    if (firstStart) QCOMPARE(messages.front().text, kNotice);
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
      QCOMPARE(Form1->Window()->pos(), QPoint(left, top));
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

  void stateAfterStartUp() {
    RunTool([this] {
      QCOMPARE(Application->Title(), QStringLiteral("Quorvane"));
      QCOMPARE(Application->HelpFile(), QStringLiteral("help.HLP"));
      QCOMPARE(Application->MainForm(), static_cast<TForm*>(Form1));
      QCOMPARE(Form1->Caption(), QStringLiteral("Quorvane"));
      QCOMPARE(Form1->Seconds, 10);
      QVERIFY(Form1->EndByTime && !Form1->EndByKey);
      QVERIFY(Form1->KeyEnter && !Form1->KeyClear);
      QCOMPARE(QByteArray(Form1->ProgramName, 9), QByteArray("ZPICTURE\0", 9));
      QVERIFY(!Form1->Captured && !Form1->ImageLoaded && Form1->PictureOk);
      QCOMPARE(QByteArray(reinterpret_cast<const char*>(Form1->GreyPalette), 5),
               QByteArray("\xC8\xAA\x75\x36\x00", 5));
      QVERIFY(Form1->SourceBitmap == nullptr);
      QCOMPARE(QByteArray(reinterpret_cast<const char*>(Form1->ProgramTemplate.bytes),
                          calcfile::kFileSize),
               guitest::TemplateBytes());
      QVERIFY(!Form1->Timer->Enabled());
      QCOMPARE(Form1->Timer->Interval(), 1000);

      // The other two windows exist, hidden, with their designed settings.
      QVERIFY(Form2 != nullptr && !Form2->Visible());
      QCOMPARE(Form2->Caption(), QStringLiteral("Image-Press key when ready"));
      QCOMPARE(Form2->BorderIcons(), 0u);
      QCOMPARE(Form2->CheckBox1->Caption(), QStringLiteral("Stretch image"));
      QCOMPARE(Form2->CheckBox2->Left(), 128);
      QVERIFY(Form3 != nullptr && !Form3->Visible());
      QCOMPARE(Form3->Caption(), QStringLiteral("Press a key to close"));
      QCOMPARE(Form3->ClientWidth(), 200);
      QCOMPARE(Form3->ClientHeight(), 200);
      QCOMPARE(Form3->Left(), 374);
      QCOMPARE(Form3->Top(), 262);
      QCOMPARE(Form3->BorderStyle(), bsSingle);
      QCOMPARE(Form3->Label2->Left(), 8);
      QCOMPARE(Form3->Label2->Font().Color, clBlue);
      QCOMPARE(Form3->Label2->Cursor(), crHandPoint);
      QVERIFY(!Form1->Window()->windowIcon().isNull());
    });
  }

  void controlsAsDesigned_data() {
    QTest::addColumn<QString>("name");
    QTest::addColumn<QRect>("bounds");
    QTest::addColumn<QString>("caption");
    QTest::addColumn<int>("fontPixels");
    QTest::addColumn<bool>("bold");
    struct Row {
      const char* name;
      int l, t, w, h;
      const char* caption;
      int font;
      bool bold;
    } rows[] = {
        {"Label1", 304, 169, 45, 20, "Black", 16, true},
        {"Label2", 304, 201, 82, 20, "Dark Grey", 16, true},
        {"Label3", 304, 233, 39, 20, "Grey", 16, true},
        {"Label4", 304, 265, 84, 20, "Light Grey", 16, true},
        {"Image", 5, 5, 192, 128, "", 11, false},
        {"Label5", 256, 288, 19, 37, "+", 32, false},
        {"Label6", 16, 264, 20, 73, "-", 64, false},
        {"Shape1", 5, 5, 192, 128, "", 11, false},
        {"Shape2", 205, 5, 192, 128, "", 11, false},
        {"Label8", 32, 40, 141, 24, "No BMP-image", 19, true},
        {"Label9", 64, 64, 65, 24, "loaded", 19, true},
        {"Label7", 48, 130, 92, 20, "BMP-image", 16, true},
        {"Label10", 256, 130, 88, 20, "Ti83 image", 16, true},
        {"Label11", 16, 336, 235, 20, "Name of the program on the TI83", 16, false},
        {"Label12", 16, 376, 237, 20, "The program terminates throught:", 16, false},
        {"Bevel1", 0, 416, 401, 9, "", 11, false},
        {"Bevel2", 196, 400, 9, 101, "", 11, false},
        {"Label13", 24, 480, 82, 20, "10 seconds", 16, false},
        {"Bevel3", 0, 320, 401, 9, "", 11, false},
        {"TBar1", 5, 163, 276, 45, "", 11, false},
        {"TBar2", 5, 195, 276, 45, "", 11, false},
        {"TBar3", 5, 227, 276, 45, "", 11, false},
        {"TBar4", 5, 259, 276, 30, "", 11, false},
        {"Edit1", 288, 336, 81, 21, "ZPICTURE", 11, false},
        {"Time", 16, 440, 150, 33, "", 11, false},
        {"RB1", 80, 400, 57, 17, "Time", 11, false},
        {"RB2", 272, 400, 49, 17, "Key", 11, false},
        {"Panel1", 208, 432, 185, 65, "", 11, false},
        {"RBP1", 72, 16, 49, 17, "Enter", 11, false},
        {"RBP2", 72, 40, 57, 17, "Clear", 11, false},
        {"Def", 304, 296, 75, 25, "Default", 11, false},
    };
    for (const Row& r : rows)
      QTest::newRow(r.name) << QString(r.name) << QRect(r.l, r.t, r.w, r.h) << QString(r.caption)
                            << r.font << r.bold;
  }
  void controlsAsDesigned() {
    QFETCH(QString, name);
    QFETCH(QRect, bounds);
    QFETCH(QString, caption);
    QFETCH(int, fontPixels);
    QFETCH(bool, bold);
    RunTool([&] {
      auto* control = dynamic_cast<TControl*>(Form1->FindComponent(name));
      QVERIFY(control != nullptr);
      QCOMPARE(QRect(control->Left(), control->Top(), control->Width(), control->Height()), bounds);
      QWidget* w = control->Widget();
      QString shown;
      if (auto* label = qobject_cast<QLabel*>(w)) shown = label->text();
      if (auto* edit = qobject_cast<QLineEdit*>(w)) shown = edit->text();
      if (auto* button = qobject_cast<QAbstractButton*>(w)) shown = button->text();
      QCOMPARE(shown, caption);
      QCOMPARE(w->font().pixelSize(), fontPixels);
      QCOMPARE(w->font().bold(), bold);
      QVERIFY(w->isVisible());
    });
  }

  void controlSettings() {
    RunTool([] {
      const int positions[] = {150, 300, 450, 600};
      TTrackBar* bars[] = {Form1->TBar1, Form1->TBar2, Form1->TBar3, Form1->TBar4};
      for (int i = 0; i < 4; ++i) {
        QCOMPARE(bars[i]->Min(), 0);
        QCOMPARE(bars[i]->Max(), 767);
        QCOMPARE(bars[i]->Position(), positions[i]);
        QCOMPARE(bars[i]->PageSize(), 50);
        QCOMPARE(bars[i]->LineSize(), 1);
        QCOMPARE(bars[i]->Frequency(), 50);
        QCOMPARE(bars[i]->Slider()->tickPosition(), QSlider::TicksBelow);
      }
      QCOMPARE(Form1->Time->Max(), 60);
      QCOMPARE(Form1->Time->Position(), 10);
      QCOMPARE(Form1->Time->Frequency(), 10);
      QVERIFY(Form1->Time->Enabled() && Form1->Label13->Enabled());
      QCOMPARE(Form1->Edit1->MaxLength(), 8);
      QCOMPARE(Form1->Edit1->CharCase(), ecUpperCase);
      QVERIFY(Form1->RB1->Checked() && !Form1->RB2->Checked());
      QVERIFY(Form1->RBP1->Checked() && !Form1->RBP2->Checked());
      QVERIFY(!Form1->RBP1->Enabled() && !Form1->RBP2->Enabled());
      QCOMPARE(Form1->Panel1->BevelOuter(), bvNone);
      QCOMPARE(Form1->Label6->Font().Name, QStringLiteral("Times New Roman"));
      QVERIFY(Form1->Label8->Transparent() && Form1->Label10->Transparent());
      QVERIFY(!Form1->Label11->Transparent());
      QCOMPARE(Form1->Bevel1->Shape(), bsBottomLine);
      QCOMPARE(Form1->Bevel2->Shape(), bsLeftLine);
      QCOMPARE(Form1->Bevel3->Style(), bsRaised);
      QVERIFY(Form1->Image->Stretch());

      QCOMPARE(Form1->OpenDialog->Filter(), QStringLiteral("Bitmaps (*.bmp)|*.bmp"));
      QCOMPARE(Form1->OpenDialog->DefaultExt(), QStringLiteral("bmp"));
      QCOMPARE(Form1->SaveDialog->Filter(),
               QStringLiteral("Ti83 program files|*.83p|"
                              "TI-83 Plus/TI-84 Plus program files (*.8xp)|*.8xp"));
      QCOMPARE(Form1->SaveDialog->DefaultExt(), QStringLiteral("83p"));
      QCOMPARE(Form1->SaveDialog->Options(), ofHideReadOnly | ofAllowMultiSelect);

      // The menu, in order.
      struct Item {
        TMenuItem* item;
        const char* caption;
      } items[] = {{Form1->File1, "File"},        {Form1->Open1, "Open"},
                   {Form1->Save1, "Save"},        {Form1->N1, "-"},
                   {Form1->Exit1, "Exit"},        {Form1->Help1, "Help"},
                   {Form1->Instuctions1, "Help"}, {Form1->About1, "About"}};
      for (const Item& i : items) QCOMPARE(i.item->Caption(), QString(i.caption));
      QCOMPARE(Form1->MainMenu1->Count(), 2);
      QCOMPARE(Form1->File1->Count(), 4);
      QVERIFY(Form1->N1->Action()->isSeparator());
      const QList<QAction*> file = Form1->File1->SubMenu()->actions();
      QCOMPARE(file.size(), 4);
      QCOMPARE(file[0], Form1->Open1->Action());
      QCOMPARE(file[3], Form1->Exit1->Action());

      // Tab order: the bars, the name, Time, the ending, the keys, Default.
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
