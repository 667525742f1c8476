// The platform layer: canvases and bitmaps, controls and their events, forms,
// timers, dialogs and message boxes, the registry and the data file lookup.
#include "vcl/vcl.h"

#include <unistd.h>

#include <QAction>
#include <QBuffer>
#include <QCheckBox>
#include <QFileDialog>
#include <QFontMetricsF>
#include <QLabel>
#include <QLineEdit>
#include <QMessageBox>
#include <QPushButton>
#include <QRadioButton>
#include <QSlider>
#include <QTimer>

#include "gui_support.h"

using namespace vcl;

namespace {

// A small window built from a design, with handlers that count.
class TTestForm : public TForm {
 public:
  explicit TTestForm(TComponent* owner) : TForm(owner) {
    HandlerTable h;
    h.Add("Clicked", this, &TTestForm::Clicked);
    h.Add("Changed", this, &TTestForm::Changed);
    h.Add("Exited", this, &TTestForm::Exited);
    h.Add("Thrown", this, &TTestForm::Thrown);
    h.Add("Shown", this, &TTestForm::Shown);
    h.Add("Hidden", this, &TTestForm::Hidden);
    LoadDesign(Design(), h);
  }

  static const FormDesign& Design() {
    static constexpr ComponentDesign components[] = {
        {.kind = Kind::RadioButton,
         .name = "A",
         .left = 10,
         .top = 10,
         .width = 60,
         .height = 17,
         .caption = "A",
         .checked = true,
         .tabOrder = 0,
         .onClick = "Clicked"},
        {.kind = Kind::RadioButton,
         .name = "B",
         .left = 10,
         .top = 30,
         .width = 60,
         .height = 17,
         .caption = "B",
         .tabOrder = 1,
         .onClick = "Clicked"},
        {.kind = Kind::Panel,
         .name = "P",
         .left = 100,
         .top = 0,
         .width = 80,
         .height = 60,
         .bevelOuter = bvNone,
         .tabOrder = 2},
        {.kind = Kind::RadioButton,
         .name = "C",
         .parent = "P",
         .left = 5,
         .top = 5,
         .width = 60,
         .height = 17,
         .caption = "C",
         .checked = true,
         .tabOrder = 0},
        {.kind = Kind::Edit,
         .name = "E",
         .left = 10,
         .top = 60,
         .width = 80,
         .height = 21,
         .caption = "abc",
         .maxLength = 4,
         .charCase = ecUpperCase,
         .tabOrder = 3,
         .onExit = "Exited"},
        {.kind = Kind::TrackBar,
         .name = "T",
         .left = 10,
         .top = 90,
         .width = 150,
         .height = 30,
         .max = 60,
         .position = 10,
         .tabOrder = 4,
         .onChange = "Changed"},
        {.kind = Kind::Button,
         .name = "Boom",
         .left = 10,
         .top = 130,
         .width = 75,
         .height = 25,
         .caption = "Boom",
         .tabOrder = 5,
         .onClick = "Thrown"},
        {.kind = Kind::Shape, .name = "S", .left = 120, .top = 100, .width = 40, .height = 30},
        {.kind = Kind::MainMenu, .name = "M"},
        {.kind = Kind::MenuItem, .name = "F", .parent = "M", .caption = "File"},
        {.kind = Kind::MenuItem,
         .name = "Go",
         .parent = "F",
         .caption = "Go",
         .onClick = "Clicked"},
        {.kind = Kind::MenuItem, .name = "Line", .parent = "F", .caption = "-"},
        {.kind = Kind::MenuItem,
         .name = "Fail",
         .parent = "F",
         .caption = "Fail",
         .onClick = "Thrown"},
    };
    static constexpr FormDesign design{.name = "TestForm",
                                       .caption = "Test",
                                       .left = 10,
                                       .top = 20,
                                       .width = 410,
                                       .height = 565,
                                       .borderIcons = biSystemMenu,
                                       .menu = "M",
                                       .onShow = "Shown",
                                       .onHide = "Hidden",
                                       .components = components};
    return design;
  }

  void Clicked(TObject* sender) { clicks.push_back(static_cast<TComponent*>(sender)->Name()); }
  void Changed(TObject*) { ++changes; }
  void Exited(TObject*) { ++exits; }
  void Thrown(TObject*) { throw Exception(QStringLiteral("Cannot open file x")); }
  void Shown(TObject*) { shownWhileHidden = !Visible(); }
  void Hidden(TObject*) { hiddenWhileVisible = Visible(); }

  QStringList clicks;
  int changes = 0;
  int exits = 0;
  bool shownWhileHidden = false;
  bool hiddenWhileVisible = false;
};

QImage Filled(int w, int h, QRgb rgb) {
  QImage image(w, h, QImage::Format_RGB32);
  image.fill(rgb);
  return image;
}

using guitest::ClickIndicator;

// Puts a name into a file dialog's name box, as the user would type it.
void TypeFileName(QFileDialog* dialog, const QString& name) {
  auto* edit = dialog->findChild<QLineEdit*>(QStringLiteral("fileNameEdit"));
  QVERIFY(edit != nullptr);
  edit->setText(name);
}

}  // namespace

class VclTest : public QObject {
  Q_OBJECT

 private slots:
  void init() {
    sandbox_ = std::make_unique<guitest::Sandbox>();
    static int argc = 1;
    static char name[] = "vcl_test";
    static char* argv[] = {name, nullptr};
    app_ = std::make_unique<TApplication>(argc, argv);
    app_->SetTitle(QStringLiteral("Quorvane"));
  }
  void cleanup() {
    app_.reset();
    sandbox_.reset();
  }

  // ---- Graphics ---------------------------------------------------------------

  void rectangleHandlesAndDottedOutline() {
    // The selection window's drawing: a dotted outline over a grey picture,
    // then solid black 6x6 handles inside the corners.
    QImage image = Filled(100, 70, qRgb(128, 128, 128));
    TCanvas canvas(&image);
    canvas.Pen.Style = psDot;
    canvas.Brush.Style = bsClear;
    canvas.Rectangle(0, 0, 95, 63);
    canvas.Pen.Style = psSolid;
    canvas.Brush.Style = bsSolid;
    canvas.Brush.Color = clBlack;
    canvas.Rectangle(20, 20, 26, 26);
    canvas.Rectangle(95, 63, 89, 57);  // corners in either order

    const QRgb black = qRgb(0, 0, 0), grey = qRgb(128, 128, 128);
    struct Case {
      int x, y;
      QRgb expected;
    } cases[] = {
        {0, 0, black},   {1, 0, grey},    {2, 0, black},  {0, 1, grey},   {0, 62, black},
        {94, 0, black},  {95, 0, grey},   {0, 63, grey},  {50, 30, grey},  // inside shows through
        {20, 20, black}, {25, 25, black}, {26, 25, grey}, {25, 26, grey}, {19, 20, grey},
        {89, 57, black}, {94, 62, black}, {88, 57, grey}, {89, 56, grey}, {95, 62, grey},
    };
    for (const Case& c : cases)
      QVERIFY2(image.pixel(c.x, c.y) == c.expected, qPrintable(QString("%1,%2").arg(c.x).arg(c.y)));
  }

  void rectangleIsCutOffAtTheEdges() {
    QImage image = Filled(10, 10, qRgb(255, 255, 255));
    TCanvas canvas(&image);
    canvas.Brush.Color = clBlack;
    canvas.Rectangle(-5, -5, 3, 3);
    canvas.Rectangle(8, 8, 20, 20);
    QCOMPARE(image.pixel(0, 0), qRgb(0, 0, 0));
    QCOMPARE(image.pixel(2, 2), qRgb(0, 0, 0));
    QCOMPARE(image.pixel(3, 3), qRgb(255, 255, 255));
    QCOMPARE(image.pixel(9, 9), qRgb(0, 0, 0));
    QCOMPARE(canvas.GetPixel(10, 0), CLR_INVALID);
  }

  void copyRectAndStretchDraw() {
    TBitmap source;
    source.SetSize(3, 2);
    source.Canvas()->SetPixel(0, 0, RGB(10, 20, 30));
    source.Canvas()->SetPixel(2, 1, RGB(200, 100, 50));
    source.Canvas()->SetPixel(1, 0, RGB(1, 2, 3));

    TBitmap copy;
    copy.SetSize(3, 2);
    copy.Canvas()->CopyRect(Rect(0, 0, 3, 2), source.Canvas(), Rect(0, 0, 3, 2));
    QCOMPARE(copy.Image(), source.Image());

    // Doubling repeats every row and column.
    TBitmap twice;
    twice.SetSize(6, 4);
    twice.Canvas()->StretchDraw(Rect(0, 0, 6, 4), &source);
    QCOMPARE(twice.Canvas()->GetPixel(0, 1), RGB(10, 20, 30));
    QCOMPARE(twice.Canvas()->GetPixel(1, 0), RGB(10, 20, 30));
    QCOMPARE(twice.Canvas()->GetPixel(5, 3), RGB(200, 100, 50));
    QCOMPARE(twice.Canvas()->GetPixel(4, 2), RGB(200, 100, 50));
    // Shrinking 3 -> 2 samples pixel centres: columns 0 and 2.
    TBitmap narrow;
    narrow.SetSize(2, 2);
    narrow.Canvas()->StretchDraw(Rect(0, 0, 2, 2), &source);
    QCOMPARE(narrow.Canvas()->GetPixel(0, 0), RGB(10, 20, 30));
    QCOMPARE(narrow.Canvas()->GetPixel(1, 1), RGB(200, 100, 50));
  }

  void bitmapResizeKeepsTopLeft() {
    TBitmap b;
    b.SetSize(4, 4);
    b.Canvas()->SetPixel(1, 1, clBlue);
    b.SetWidth(2);
    QCOMPARE(b.Width(), 2);
    QCOMPARE(b.Height(), 4);
    QCOMPARE(b.Canvas()->GetPixel(1, 1), clBlue);
    b.SetSize(6, 6);
    QCOMPARE(b.Canvas()->GetPixel(1, 1), clBlue);
    QCOMPARE(b.Canvas()->GetPixel(5, 5), clWhite);
  }

  void bitmapLoadFromFile() {
    QImage picture = Filled(97, 65, qRgb(30, 60, 90));
    QVERIFY(picture.save(sandbox_->File("ok.bmp"), "BMP"));
    guitest::WriteFile(sandbox_->File("text.bmp"), "not a bitmap at all, just some text here");

    TBitmap b;
    b.LoadFromFile(sandbox_->File("ok.bmp"));
    QCOMPARE(b.Width(), 97);
    QCOMPARE(b.Height(), 65);
    QCOMPARE(b.Canvas()->GetPixel(96, 64), RGB(30, 60, 90));

    struct Case {
      QString file, message;
    } cases[] = {{sandbox_->File("missing.bmp"), "Cannot open file"},
                 {sandbox_->File("text.bmp"), "Bitmap image is not valid"}};
    for (const Case& c : cases) {
      try {
        b.LoadFromFile(c.file);
        QFAIL("no exception");
      } catch (const Exception& e) {
        QVERIFY2(e.Message.startsWith(c.message), qPrintable(e.Message));
      }
      QVERIFY(b.Empty());
    }
  }

  // ---- Forms ------------------------------------------------------------------------

  void outerSizeMapsToClientSize() {
    TTestForm form(nullptr);
    QCOMPARE(form.Width(), 410);
    QCOMPARE(form.Height(), 565);
    QCOMPARE(form.ClientWidth(), 402);
    QCOMPARE(form.ClientHeight(), 519);
    form.SetBorderStyle(bsSingle);
    form.SetMenu(nullptr);
    form.SetClientWidth(200);
    form.SetClientHeight(200);
    QCOMPARE(form.Width(), 206);
    QCOMPARE(form.Height(), 225);
  }

  // A fixed size reaches the window system as minimum = maximum, and moves
  // with the size the code sets.
  void fixedSizeHoldsTheWindow() {
    TTestForm form(nullptr);
    QWidget* window = form.Window();
    QVERIFY(!form.FixedSize());
    QVERIFY(window->minimumSize() != window->maximumSize());
    form.SetFixedSize(true);
    QCOMPARE(form.Width(), 410);
    QCOMPARE(window->minimumSize(), window->size());
    QCOMPARE(window->maximumSize(), window->size());
    form.SetClientWidth(300);
    QCOMPARE(form.ClientWidth(), 300);
    QCOMPARE(window->minimumSize(), window->size());
    QCOMPARE(window->maximumSize(), window->size());
    form.SetFixedSize(false);
    QVERIFY(window->minimumSize() != window->maximumSize());
    form.SetBorderStyle(bsSingle);  // a fixed border is always a fixed size
    QVERIFY(form.FixedSize());
    QCOMPARE(window->minimumSize(), window->maximumSize());
  }

  // The position is what the code decided; the window system gets it as a
  // request, and its later answer (a frame above the screen may be nudged
  // down) does not change what the form reports.
  void positionIsTheOneDecided() {
    TTestForm form(nullptr);
    form.SetLeft(30);
    form.SetTop(40);
    QCOMPARE(form.Window()->pos(), QPoint(30, 40));  // the request
    form.Show();
    QVERIFY(QTest::qWaitForWindowExposed(form.Window()));
    // Placed above and left of the screen while shown; the window system's
    // answer arrives later.
    form.SetLeft(-40);
    form.SetTop(-75);
    QCoreApplication::processEvents();
    QCOMPARE(QPoint(form.Left(), form.Top()), QPoint(-40, -75));
    form.SetLeft(12);  // keeps the decided top
    QCOMPARE(QPoint(form.Left(), form.Top()), QPoint(12, -75));
    // Moved through Qt from outside the layer, as by the user: followed.
    form.Window()->move(300, 200);
    QCOMPARE(QPoint(form.Left(), form.Top()), QPoint(300, 200));
    form.Hide();
  }

  void designedControlsAndStacking() {
    TTestForm form(nullptr);
    form.Show();
    auto* shape = form.Find<TShape>("S");
    QCOMPARE(shape->Left(), 120);
    QCOMPARE(shape->Height(), 30);
    const QImage shown = form.ClientImage();
    QCOMPARE(shown.size(), QSize(402, 519));
    QCOMPARE(shown.pixel(120, 100), qRgb(0, 0, 0));        // outline
    QCOMPARE(shown.pixel(159, 129), qRgb(0, 0, 0));        // right and bottom edge inside
    QCOMPARE(shown.pixel(130, 110), qRgb(255, 255, 255));  // white fill
    QCOMPARE(shown.pixel(300, 300), ToQColor(clBtnFace).rgb());
    QCOMPARE(form.Find<TEdit>("E")->Text(), QStringLiteral("ABC"));
    QVERIFY(form.FindComponent("C") != nullptr);
    TShape* doomed = shape;
    Free(doomed);
    QVERIFY(doomed == nullptr);
    QVERIFY(form.FindComponent("S") == nullptr);
  }

  void canvasDrawingShowsOnTheWindow() {
    TTestForm form(nullptr);
    form.Show();
    form.Canvas()->Brush.Color = RGB(54, 54, 54);
    form.Canvas()->FillRect(Rect(300, 300, 310, 305));
    form.Canvas()->SetPixel(320, 320, RGB(117, 117, 117));
    const QImage shown = form.ClientImage();
    QCOMPARE(shown.pixel(300, 300), qRgb(54, 54, 54));
    QCOMPARE(shown.pixel(309, 304), qRgb(54, 54, 54));
    QCOMPARE(shown.pixel(310, 304), ToQColor(clBtnFace).rgb());
    QCOMPARE(shown.pixel(320, 320), qRgb(117, 117, 117));
    QCOMPARE(form.Canvas()->GetPixel(320, 320), RGB(117, 117, 117));
  }

  void showModalAndClose() {
    TTestForm form(nullptr);
    QTimer::singleShot(0, [&] {
      QVERIFY(form.Visible());
      form.Close();
    });
    QCOMPARE(form.ShowModal(), mrCancel);
    QVERIFY(!form.Visible());
    QVERIFY(form.shownWhileHidden);
    QVERIFY(form.hiddenWhileVisible);
    // The close box ends it the same way; so it does where the window manager
    // shows one although the form asked for none.
    for (TBorderIcons icons : {TBorderIcons(biSystemMenu), TBorderIcons(0)}) {
      form.SetBorderIcons(icons);
      QTimer::singleShot(0, [&] { form.Window()->close(); });
      QCOMPARE(form.ShowModal(), mrCancel);
    }
  }

  // A menu item's key chooses it while the window is active, menu closed.
  void menuShortCutChoosesTheItem() {
    TTestForm form(nullptr);
    TMenuItem* go = form.Find<TMenuItem>("Go");
    go->SetShortCut(QKeySequence(Qt::Key_F1));
    QCOMPARE(go->ShortCut(), QKeySequence(Qt::Key_F1));
    QCOMPARE(go->Caption(), QStringLiteral("Go"));
    form.Show();
    form.SetFocus();
    QVERIFY(QTest::qWaitForWindowActive(form.Window()));
    QTest::keyClick(form.Window()->windowHandle(), Qt::Key_F1);
    QCOMPARE(form.clicks, QStringList{QStringLiteral("Go")});
  }

  void cursorsMapToQt() {
    TTestForm form(nullptr);
    struct Case {
      TCursor cursor;
      Qt::CursorShape shape;
    } cases[] = {{crArrow, Qt::ArrowCursor},
                 {crSizeNWSE, Qt::SizeFDiagCursor},
                 {crHourGlass, Qt::WaitCursor},
                 {crSizeAll, Qt::SizeAllCursor}};
    for (const Case& c : cases) {
      form.SetCursor(c.cursor);
      QCOMPARE(form.ClientWidget()->cursor().shape(), c.shape);
    }
    form.SetCursor(crDefault);
    QVERIFY(!form.ClientWidget()->testAttribute(Qt::WA_SetCursor));
  }

  // ---- Controls and events ------------------------------------------------------------

  void radioGroupsAndClicks() {
    TTestForm form(nullptr);
    form.Show();
    auto* a = form.Find<TRadioButton>("A");
    auto* b = form.Find<TRadioButton>("B");
    auto* c = form.Find<TRadioButton>("C");
    QVERIFY(form.clicks.isEmpty());  // designed state raises nothing

    ClickIndicator(a->Widget());  // already checked: nothing
    QVERIFY(form.clicks.isEmpty());
    ClickIndicator(b->Widget());
    QCOMPARE(form.clicks, QStringList{"B"});
    QVERIFY(b->Checked());
    QVERIFY(!a->Checked());
    QVERIFY(c->Checked());  // the panel's group is its own

    a->SetChecked(true);  // a program check raises OnClick too
    QCOMPARE(form.clicks, (QStringList{"B", "A"}));
    b->SetEnabled(false);
    ClickIndicator(b->Widget());
    QCOMPARE(form.clicks.size(), 2);
    QVERIFY(!b->Enabled());
  }

  void trackBarChanges() {
    TTestForm form(nullptr);
    form.Show();
    auto* t = form.Find<TTrackBar>("T");
    struct Step {
      std::function<void()> act;
      int position, changes;
    } steps[] = {
        {[&] { t->SetPosition(10); }, 10, 0},  // same value: nothing
        {[&] { t->SetPosition(20); }, 20, 1},
        {[&] { t->SetPosition(99); }, 60, 2},                           // clamped
        {[&] { QTest::keyClick(t->Slider(), Qt::Key_Right); }, 60, 3},  // at the end: still raised
        {[&] { QTest::keyClick(t->Slider(), Qt::Key_Left); }, 59, 4},   // one event per step
        {[&] { QTest::keyClick(t->Slider(), Qt::Key_Home); }, 0, 5},
    };
    for (Step& s : steps) {
      s.act();
      QCOMPARE(t->Position(), s.position);
      QCOMPARE(form.changes, s.changes);
    }
  }

  void editCaseLengthAndExit() {
    TTestForm form(nullptr);
    form.Show();
    form.Window()->activateWindow();
    QVERIFY(QTest::qWaitForWindowActive(form.Window()));
    auto* e = form.Find<TEdit>("E");
    e->SetFocus();
    e->LineEdit()->clear();
    QTest::keyClicks(e->LineEdit(), "xyz12");
    QCOMPARE(e->Text(), QStringLiteral("XYZ1"));  // upper case, at most 4
    QCOMPARE(form.exits, 0);
    QTest::keyClick(e->LineEdit(), Qt::Key_Tab);
    QTRY_COMPARE(form.exits, 1);
    QVERIFY(!e->Focused());
  }

  void escapingExceptionsAreReported() {
    TTestForm form(nullptr);
    form.Show();
    form.Find<TButton>("Boom")->Click();
    form.Find<TMenuItem>("Fail")->Action()->trigger();
    const auto& messages = testing::Messages();
    QCOMPARE(messages.size(), 2u);
    QCOMPARE(messages[0].text, QStringLiteral("Cannot open file x."));
    QCOMPARE(messages[0].caption, QStringLiteral("Quorvane"));
    QVERIFY(messages[0].error);
    // The tool goes on: the next command runs.
    form.Find<TMenuItem>("Go")->Action()->trigger();
    QCOMPARE(form.clicks, QStringList{"Go"});
    QVERIFY(form.Find<TMenuItem>("Line")->Action()->isSeparator());

    app_->ShowException(QStringLiteral("Done."));
    QCOMPARE(messages.back().text, QStringLiteral("Done."));
  }

  void messageBoxSeam() {
    QCOMPARE(MessageBox(nullptr, QStringLiteral("Hello \nthere"), QString(), MB_OK), IDOK);
    QCOMPARE(testing::Messages().size(), 1u);
    QCOMPARE(testing::Messages()[0].text, QStringLiteral("Hello \nthere"));
    QVERIFY(testing::Messages()[0].caption.isEmpty());
    QVERIFY(!testing::Messages()[0].error);
  }

  // Driven by a manual clock: every change restarts the full interval.
  void timerRestartsOnChange() {
    testing::ManualTimers clock;
    TTimer timer(nullptr);
    int ticks = 0;
    timer.SetEnabled(false);
    timer.OnTimer = [&](TObject*) {
      ++ticks;
      timer.SetEnabled(false);  // one-shot
    };
    QVERIFY(!timer.Running());
    timer.SetEnabled(true);
    QCOMPARE(clock.Remaining(&timer), 1000);
    clock.Advance(900);
    timer.SetInterval(200);  // a new interval starts afresh
    QCOMPARE(clock.Remaining(&timer), 200);
    clock.Advance(199);
    QCOMPARE(ticks, 0);
    clock.Advance(1);
    QCOMPARE(ticks, 1);
    QVERIFY(!timer.Running());
    clock.Advance(10000);
    QCOMPARE(ticks, 1);

    // Enabled, but without a handler: never runs.
    TTimer idle(nullptr);
    idle.SetInterval(100);
    QVERIFY(!idle.Running());
    QCOMPARE(clock.Remaining(&idle), -1);
  }

  void timerRepeatsUntilStopped() {
    testing::ManualTimers clock;
    TTimer timer(nullptr);
    int ticks = 0;
    timer.OnTimer = [&](TObject*) {
      if (++ticks == 3) timer.SetEnabled(false);
    };
    timer.SetInterval(50);
    clock.Advance(120);
    QCOMPARE(ticks, 2);
    clock.Advance(1000);
    QCOMPARE(ticks, 3);
  }

  // Without a manual clock the ticks come from the event loop.
  void timerTicksOnTheEventLoop() {
    TTimer timer(nullptr);
    int ticks = 0;
    timer.OnTimer = [&](TObject*) {
      ++ticks;
      timer.SetEnabled(false);
    };
    timer.SetInterval(1);
    QVERIFY(timer.Running());
    QTRY_COMPARE(ticks, 1);
    QVERIFY(!timer.Running());
  }

  // ---- Dialogs ---------------------------------------------------------------------

  void fileDialogsAndTheirSeam() {
    QCOMPARE(TOpenDialog::QtFilter("Bitmaps (*.bmp)|*.bmp"), QStringLiteral("Bitmaps (*.bmp)"));
    QCOMPARE(TOpenDialog::QtFilter("Ti83 program files|*.83p"),
             QStringLiteral("Ti83 program files (*.83p)"));
    QCOMPARE(TOpenDialog::QtFilter("A|*.a;*.b|B|*.c"), QStringLiteral("A (*.a *.b);;B (*.c)"));
    // The extension a bare name gets from the chosen filter pair.
    struct ExtCase {
      int index;
      QString expected;
    } extCases[] = {{1, "a"}, {2, "c"}, {3, "d"}, {0, "d"}, {4, "d"}};
    for (const ExtCase& c : extCases)
      QCOMPARE(TOpenDialog::FilterExt("A|*.a;*.b|B|*.c|All|*.*", c.index, "d"), c.expected);

    TSaveDialog save(nullptr);
    save.SetDefaultExt("83p");
    save.SetFilter("Ti83 program files|*.83p");
    struct Case {
      QString typed, expected;
    } cases[] = {{"/tmp/pic", "/tmp/pic.83p"},
                 {"/tmp/pic.83p", "/tmp/pic.83p"},
                 {"/tmp/pic.bin", "/tmp/pic.bin"},
                 {"/tmp/a.b/pic", "/tmp/a.b/pic.83p"}};
    for (const Case& c : cases) {
      testing::SetNextFileName(c.typed);
      QVERIFY(save.Execute());
      QCOMPARE(save.FileName(), c.expected);
    }
    testing::SetNextFileCancel();
    QVERIFY(!save.Execute());
    QVERIFY(!save.Execute());  // nothing queued while intercepted: cancelled, not shown
    QCOMPARE(testing::FileDialogs().size(), 6u);
    QCOMPARE(testing::FileDialogs().back().kind, QStringLiteral("save"));
    QCOMPARE(testing::FileDialogs().back().filter, QStringLiteral("Ti83 program files|*.83p"));

    TOpenPictureDialog open(nullptr);
    testing::SetNextFileName("/tmp/x.bmp");
    QVERIFY(open.Execute());
    QCOMPARE(testing::FileDialogs().back().kind, QStringLiteral("openpicture"));
  }

  void realMessageBoxIsPlain() {
    testing::InterceptMessages(false);
    QString title = "unset", text;
    QMessageBox::Icon icon = QMessageBox::Critical;
    qsizetype buttons = 0;
    QTimer poll;
    connect(&poll, &QTimer::timeout, [&] {
      auto* box = qobject_cast<QMessageBox*>(QApplication::activeModalWidget());
      if (box == nullptr) return;
      title = box->windowTitle();
      text = box->text();
      icon = box->icon();
      buttons = box->buttons().size();
      box->button(QMessageBox::Ok)->click();
    });
    poll.start(10);
    QCOMPARE(MessageBox(nullptr, QStringLiteral("Invalid name"), QString(), MB_OK), IDOK);
    QVERIFY(title.isEmpty());
    QCOMPARE(text, QStringLiteral("Invalid name"));
    QCOMPARE(icon, QMessageBox::NoIcon);
    QCOMPARE(buttons, 1);
    QVERIFY(testing::Messages().empty());

    app_->ShowException(QStringLiteral("Bitmap image is not valid"));
    QCOMPARE(title, QStringLiteral("Quorvane"));
    QCOMPARE(text, QStringLiteral("Bitmap image is not valid."));
    QCOMPARE(icon, QMessageBox::Critical);
  }

  void realFileDialogs() {
    testing::InterceptFileDialogs(false);
    const QString picture = sandbox_->File("pic.bmp");
    QVERIFY(Filled(120, 80, qRgb(0, 0, 255)).save(picture, "BMP"));

    // The picture dialog: the filter, and a preview of the current file.
    bool previewShown = false;
    QStringList filters;
    QTimer poll;
    connect(&poll, &QTimer::timeout, [&] {
      auto* dialog = qobject_cast<QFileDialog*>(QApplication::activeModalWidget());
      if (dialog == nullptr) return;
      poll.stop();
      filters = dialog->nameFilters();
      emit dialog->currentChanged(picture);
      for (QLabel* label : dialog->findChildren<QLabel*>())
        if (label->minimumSize() == QSize(180, 180)) previewShown = !label->pixmap().isNull();
      TypeFileName(dialog, picture);
      static_cast<QDialog*>(dialog)->accept();    // as the Open or Save button does
      if (dialog->isVisible()) dialog->reject();  // a refused name must not hang the test
    });
    poll.start(10);
    TOpenPictureDialog open(nullptr);
    open.SetFilter("Bitmaps (*.bmp)|*.bmp");
    open.SetDefaultExt("bmp");
    QVERIFY(open.Execute());
    QCOMPARE(open.FileName(), picture);
    QCOMPARE(filters, QStringList{"Bitmaps (*.bmp)"});
    QVERIFY(previewShown);

    // The save dialog: a typed name gets the default extension, and an
    // existing file is taken without a question.
    bool asksBeforeReplacing = true;
    QTimer savePoll;
    connect(&savePoll, &QTimer::timeout, [&] {
      auto* dialog = qobject_cast<QFileDialog*>(QApplication::activeModalWidget());
      if (dialog == nullptr) return;
      savePoll.stop();
      asksBeforeReplacing = !dialog->testOption(QFileDialog::DontConfirmOverwrite);
      TypeFileName(dialog, "out");
      static_cast<QDialog*>(dialog)->accept();    // as the Open or Save button does
      if (dialog->isVisible()) dialog->reject();  // a refused name must not hang the test
    });
    savePoll.start(10);
    TSaveDialog save(nullptr);
    save.SetFilter("Ti83 program files|*.83p");
    save.SetDefaultExt("83p");
    QVERIFY(save.Execute());
    QCOMPARE(save.FileName(), sandbox_->File("out.83p"));
    QVERIFY(!asksBeforeReplacing);
  }

  // ---- Registry, data files, formatting -----------------------------------------------

  // A caption too long for its box is drawn condensed or smaller until its
  // line fits; a caption that fits again gets the designed font back.
  void captionsAreFittedToTheirBox() {
    TTestForm form(nullptr);
    auto* button = form.Find<TButton>("Boom");
    QWidget* w = button->Widget();
    const QFont designed = w->font();
    auto extent = [w](const QString& text) {
      const QFontMetricsF metrics(w->font());
      return QSizeF(metrics.horizontalAdvance(text), metrics.ascent() + metrics.descent());
    };
    const QRect inside = w->rect().adjusted(2, 2, -2, -2);  // within the frame

    const QString longCaption = QStringLiteral("Much too long a caption");
    button->SetCaption(longCaption);
    QVERIFY(w->font() != designed);
    QVERIFY(extent(longCaption).width() <= inside.width());
    QVERIFY(extent(longCaption).height() <= inside.height());

    button->SetCaption(QStringLiteral("Go"));
    QCOMPARE(w->font(), designed);

    // A box made narrower refits the caption it holds.
    button->SetWidth(20);
    QVERIFY(extent(QStringLiteral("Go")).width() <= w->rect().adjusted(2, 2, -2, -2).width());
  }

  void registryKeysAreFolders() {
    TRegistry registry;
    const QString folder = sandbox_->ConfigFolder() + "/Quorvane";
    QCOMPARE(TRegistry::KeyPath("Software\\Quorvane"), folder);
    QVERIFY(!registry.KeyExists("Software\\Quorvane"));
    QVERIFY(registry.CreateKey("Software\\Quorvane"));
    QVERIFY(registry.KeyExists("Software\\Quorvane"));
    QVERIFY(QDir(folder).entryList(QDir::AllEntries | QDir::NoDotAndDotDot).isEmpty());

    // XDG_CONFIG_HOME unset or empty: ~/.config.
    for (const char* value : {static_cast<const char*>(""), static_cast<const char*>(nullptr)}) {
      if (value != nullptr)
        qputenv("XDG_CONFIG_HOME", value);
      else
        qunsetenv("XDG_CONFIG_HOME");
      QCOMPARE(TRegistry::KeyPath("Software\\Quorvane"), sandbox_->Path() + "/.config/Quorvane");
    }
    qputenv("XDG_CONFIG_HOME", sandbox_->ConfigFolder().toLocal8Bit());

    // A file in the way: the key cannot be made.
    guitest::WriteFile(sandbox_->ConfigFolder() + "/Other", "x");
    QVERIFY(!registry.KeyExists("Software\\Other"));
    QVERIFY(!registry.CreateKey("Software\\Other"));
  }

  void registryValuesLiveInTheKeysSettingsFile_data() {
    QTest::addColumn<QByteArray>("file");  // null: no file
    QTest::addColumn<bool>("fallback");
    QTest::addColumn<bool>("read");
    QTest::newRow("no file") << QByteArray() << true << true;
    QTest::newRow("set") << QByteArray("Dithered=1\n") << false << true;
    QTest::newRow("cleared") << QByteArray("Dithered=0\n") << true << false;
    QTest::newRow("among others, spaced, no end of line")
        << QByteArray("# kept by the tool\nOther=1\n Dithered = 1") << false << true;
    QTest::newRow("a value not understood") << QByteArray("Dithered=yes\n") << false << false;
    QTest::newRow("binary damage") << QByteArray("\x00\xff\xfe=\x01\nDithered") << true << true;
    QTest::newRow("cut short") << QByteArray("Dither") << false << false;
  }
  void registryValuesLiveInTheKeysSettingsFile() {
    QFETCH(QByteArray, file);
    QFETCH(bool, fallback);
    QFETCH(bool, read);
    TRegistry registry;
    const QString folder = sandbox_->ConfigFolder() + "/Quorvane";
    if (!file.isNull()) {
      QVERIFY(QDir().mkpath(folder));
      guitest::WriteFile(folder + "/settings", file);
    }
    QCOMPARE(registry.ReadBool("Software\\Quorvane", "Dithered", fallback), read);

    // Writing keeps the other values, drops the damage, and reads back.
    QVERIFY(registry.WriteBool("Software\\Quorvane", "Dithered", !read));
    QCOMPARE(registry.ReadBool("Software\\Quorvane", "Dithered", read), !read);
    if (file.contains("Other=1")) QVERIFY(registry.ReadBool("Software\\Quorvane", "Other", false));
    QFile written(folder + "/settings");
    QVERIFY(written.open(QIODevice::ReadOnly));
    for (const QByteArray& line : written.readAll().split('\n'))
      QVERIFY2(line.isEmpty() || line.contains('='), line.constData());
    // Nothing is left beside it.
    QCOMPARE(QDir(folder).entryList(QDir::Files | QDir::Hidden), QStringList{"settings"});
  }

  void registryValueThatCannotBeWritten() {
    TRegistry registry;
    // A file where the key's folder goes.
    guitest::WriteFile(sandbox_->ConfigFolder() + "/Quorvane", "x");
    QVERIFY(!registry.WriteBool("Software\\Quorvane", "Dithered", true));
    QVERIFY(!registry.ReadBool("Software\\Quorvane", "Dithered", false));
    // A folder where the settings file goes.
    QVERIFY(QFile::remove(sandbox_->ConfigFolder() + "/Quorvane"));
    QVERIFY(QDir().mkpath(sandbox_->ConfigFolder() + "/Quorvane/settings"));
    QVERIFY(!registry.WriteBool("Software\\Quorvane", "Dithered", true));
    QVERIFY(registry.ReadBool("Software\\Quorvane", "Dithered", true));
  }

  void dataFileLookup() {
    // The normal search never looks in the current folder (the sandbox), and
    // a name found nowhere gives an empty path, not the bare name.
    testing::SetDataSearchPath({});
    guitest::WriteFile(sandbox_->File("decoy.dat"), "x");
    QCOMPARE(FindDataFile("decoy.dat"), QString());
    // The user's own folder is searched.
    QVERIFY(QDir(sandbox_->ConfigFolder()).mkpath("Quorvane"));
    guitest::WriteFile(sandbox_->ConfigFolder() + "/Quorvane/decoy.dat", "x");
    QCOMPARE(FindDataFile("decoy.dat"), sandbox_->ConfigFolder() + "/Quorvane/decoy.dat");

    // The first folder that has it wins.
    QDir(sandbox_->Path()).mkpath("b");
    guitest::WriteFile(sandbox_->File("b/help.HLP"), "x");
    testing::SetDataSearchPath({sandbox_->File("a"), sandbox_->File("b"), sandbox_->Path()});
    QCOMPARE(FindDataFile("help.HLP"), sandbox_->File("b/help.HLP"));
  }

  void hexFormatting() {
    QCOMPARE(IntToHex(0x0A, 2), QStringLiteral("0A"));
    QCOMPARE(IntToHex(0xFF, 2), QStringLiteral("FF"));
    QCOMPARE(IntToHex(200, 4), QStringLiteral("00C8"));
    QCOMPARE(IntToStr(-57), QStringLiteral("-57"));
  }

 private:
  std::unique_ptr<guitest::Sandbox> sandbox_;
  std::unique_ptr<TApplication> app_;
};

QUORVANE_GUI_TEST_MAIN(VclTest)
#include "vcl_test.moc"
