// The selection window driven as a user would: drags with the mouse, the
// two check boxes, keys that close it, and the crop it leaves in the main
// window's SourceBitmap.
#include <QCheckBox>
#include <QFile>
#include <QTest>

#include "main/form1.h"
#include "open_support.h"
#include "options/form2.h"
#include "vcl/testing.h"

using namespace opentest;

namespace {

// Writes a picture and names it as the one the Open command accepted.
QString PreparePicture(int width, int height, const PixelFn& pixel = Gradient) {
  const QString path = PictureDir() + QStringLiteral("/sel_%1x%2.bmp").arg(width).arg(height);
  WriteBmp(path, width, height, pixel);
  Form1->OpenDialog->SetFileName(path);
  vcl::Free(Form1->SourceBitmap);
  return path;
}

void ClickBox(vcl::TCheckBox* box) {
  QTest::mouseClick(box->Box(), Qt::LeftButton, {}, QPoint(6, box->Height() / 2));
}

// Runs a script of steps separated by ';':
//   press x,y / rpress x,y   left / right button down (picture coordinates)
//   move x,y                 pointer movement with the buttons held
//   release x,y / rrelease x,y
//   stretch / entire         a click on "Stretch image" / "Entire Image"
void RunSteps(const QString& script) {
  for (const QString& raw : script.split(QLatin1Char(';'), Qt::SkipEmptyParts)) {
    const QStringList words = raw.simplified().split(QLatin1Char(' '));
    const QString verb = words.value(0);
    const QStringList xy = words.value(1).split(QLatin1Char(','));
    const int x = xy.value(0).toInt(), y = xy.value(1).toInt();
    if (verb == QLatin1String("press"))
      PicPress(x, y);
    else if (verb == QLatin1String("rpress"))
      PicPress(x, y, Button::Right);
    else if (verb == QLatin1String("move"))
      PicMove(x, y);
    else if (verb == QLatin1String("release"))
      PicRelease(x, y);
    else if (verb == QLatin1String("rrelease"))
      PicRelease(x, y, Button::Right);
    else if (verb == QLatin1String("stretch"))
      ClickBox(Form2->CheckBox1);
    else if (verb == QLatin1String("entire"))
      ClickBox(Form2->CheckBox2);
    else
      qFatal("unknown step %s", qPrintable(raw));
  }
}

QRect SelRect() {
  return QRect(QPoint(Form2->SelLeft, Form2->SelTop),
               QPoint(Form2->SelRight - 1, Form2->SelBottom - 1));
}

QRgb PixelAt(const QImage& image, int x, int y) {
  return image.pixel(x, y) & 0xFFFFFF;
}

}  // namespace

class SelectionTest : public QObject {
  Q_OBJECT

 private slots:
  void init() { StartTool(); }
  void cleanup() { StopTool(); }

  // ---- Dragging, moving and the crop --------------------------------------------------

  void drag_data() {
    QTest::addColumn<QString>("script");
    QTest::addColumn<QRect>("selection");  // expected committed selection
    QTest::addColumn<bool>("entire");      // the crop keeps the whole picture

    auto sel = [](int l, int t, int r, int b) { return QRect(QPoint(l, t), QPoint(r - 1, b - 1)); };
    const QRect initial = sel(0, 0, 96, 64);
    // The picture is 300 x 200.
    QTest::newRow("no drag: 96x64, the calculator screen") << "" << initial << false;
    QTest::newRow("3:2 bottom-right, x decides: (150,120) -> (150,100)")
        << "press 95,63; move 150,120; release 150,120" << sel(0, 0, 150, 100) << false;
    QTest::newRow("3:2 bottom-right, y decides: (100,50) -> (75,50)")
        << "press 95,63; move 100,50; release 100,50" << sel(0, 0, 75, 50) << false;
    QTest::newRow("3:2 top-left, w 100 gives height 67")
        << "press 95,63; move 150,100; release 150,100; press 0,0; move 50,10; release 50,10"
        << sel(50, 33, 150, 100) << false;
    QTest::newRow("3:2 bottom-right, w 100 gives height 66")
        << "press 95,63; move 100,150; release 100,150" << sel(0, 0, 100, 66) << false;
    QTest::newRow("3:2 top-left, h 5 gives width 8")
        << "press 95,63; move 150,100; release 150,100; press 0,0; move 100,95; release 100,95"
        << sel(142, 95, 150, 100) << false;
    QTest::newRow("3:2 bottom-right, h 5 gives width 7")
        << "press 95,63; move 50,5; release 50,5" << sel(0, 0, 7, 5) << false;
    QTest::newRow("top edge: w 16 truncates -0.67 to 0, accepted")
        << "stretch; press 95,63; move 40,10; release 40,10; stretch; "
           "press 0,0; move 24,-2; release 24,-2"
        << sel(24, 0, 40, 10) << false;
    QTest::newRow("top edge: w 17 truncates -1.33 to -1, rejected")
        << "stretch; press 95,63; move 40,10; release 40,10; stretch; "
           "press 0,0; move 23,-2; release 23,-2"
        << sel(0, 0, 40, 10) << false;
    QTest::newRow("bottom-right released at the picture's corner")
        << "stretch; press 95,63; move 300,200; release 300,200" << sel(0, 0, 300, 200) << false;
    QTest::newRow("bottom-right one pixel outside, rejected")
        << "stretch; press 95,63; move 301,200; release 301,200" << initial << false;
    QTest::newRow("top-left released at (0,0)")
        << "press 50,30; move 60,40; release 60,40; stretch; press 10,10; move 0,0; release 0,0"
        << sel(0, 0, 106, 74) << false;
    QTest::newRow("top-left across the opposite corner, rejected")
        << "stretch; press 0,0; move 97,30; release 97,30" << initial << false;
    QTest::newRow("bottom-right across the opposite corner, rejected")
        << "stretch; press 95,63; move 50,0; release 50,0" << initial << false;
    QTest::newRow("stretch makes a selection 1 pixel wide")
        << "stretch; press 95,63; move 1,63; release 1,63" << sel(0, 0, 1, 63) << false;
    QTest::newRow("corner zone reaches 5 pixels out in both axes")
        << "press 101,69; move 150,120; release 150,120" << sel(0, 0, 150, 100) << false;
    QTest::newRow("6 pixels out is neither corner nor inside")
        << "press 102,69; move 150,120; release 150,120" << initial << false;
    QTest::newRow("move flush with the right edge")
        << "press 50,30; move 254,30; release 254,30" << sel(204, 0, 300, 64) << false;
    QTest::newRow("move flush with the left edge")
        << "press 50,30; move 60,40; release 60,40; press 50,30; move 40,30; release 40,30"
        << sel(0, 10, 96, 74) << false;
    QTest::newRow("move one pixel past the right edge, rejected")
        << "press 50,30; move 255,30; release 255,30" << initial << false;
    QTest::newRow("move one pixel past the top edge, rejected")
        << "press 50,30; move 50,29; release 50,29" << initial << false;
    QTest::newRow("press on the bottom border line moves")
        << "press 50,64; move 50,74; release 50,74" << sel(0, 10, 96, 74) << false;
    QTest::newRow("press on the right border line moves")
        << "press 96,30; move 106,30; release 106,30" << sel(10, 0, 106, 64) << false;
    QTest::newRow("press outside the selection does nothing")
        << "press 150,150; move 160,160; release 160,160" << initial << false;
    QTest::newRow("press and release on a handle leaves it")
        << "press 95,63; release 95,63" << initial << false;
    QTest::newRow("tiny selection: the top-left corner wins")
        << "stretch; press 95,63; move 8,6; release 8,6; press 4,3; move 2,2; release 2,2"
        << sel(2, 2, 8, 6) << false;
    QTest::newRow("right-button drag")
        << "rpress 95,63; move 150,120; rrelease 150,120" << sel(0, 0, 150, 100) << false;
    QTest::newRow("corner pressed during a move is dropped, the move taken")
        << "press 50,30; rpress 0,0; move 60,40; release 60,40; rrelease 60,40"
        << sel(10, 10, 106, 74) << false;
    QTest::newRow("Entire Image keeps the whole picture") << "entire" << initial << true;
    QTest::newRow("Entire Image after editing the selection")
        << "press 95,63; move 150,120; release 150,120; entire" << sel(0, 0, 150, 100) << true;
  }

  void drag() {
    QFETCH(QString, script);
    QFETCH(QRect, selection);
    QFETCH(bool, entire);
    PreparePicture(300, 200);
    SelectionDriver driver([&] { RunSteps(script); });
    Form2->ShowModal();
    QCOMPARE(driver.shows(), 1);
    QVERIFY(!driver.timedOut());
    QCOMPARE(SelRect(), selection);
    QVERIFY(!Form2->Moving);
    QVERIFY(!Form2->Resizing);
    QVERIFY(Form2->WorkBitmap == nullptr);

    // The crop holds exactly the selected pixels, or the whole picture.
    const QRect crop = entire ? QRect(0, 0, 300, 200) : selection;
    vcl::TBitmap* source = Form1->SourceBitmap;
    QVERIFY(source != nullptr);
    QCOMPARE(source->Width(), crop.width());
    QCOMPARE(source->Height(), crop.height());
    for (int y = 0; y < crop.height(); ++y)
      for (int x = 0; x < crop.width(); ++x)
        if (PixelAt(source->Image(), x, y) !=
            (Gradient(crop.left() + x, crop.top() + y) & 0xFFFFFF))
          QFAIL(qPrintable(QStringLiteral("crop pixel (%1,%2) differs").arg(x).arg(y)));
    QVERIFY(vcl::testing::Messages().empty());
  }

  // ---- The drags the core's table and the web page share --------------------------------

  // Every drag of tests/calcfile/region_drags.txt that starts from the
  // window's first selection on a 300 x 200 picture, done with the mouse:
  // the window gives the region the core's rules and the page's binding give.
  void sharedDrag_data() {
    QTest::addColumn<QString>("script");
    QTest::addColumn<QRect>("selection");
    QFile table(QStringLiteral(QUORVANE_REGION_DRAGS));
    QVERIFY(table.open(QIODevice::ReadOnly | QIODevice::Text));
    int rows = 0;
    while (!table.atEnd()) {
      const QString line = QString::fromUtf8(table.readLine()).trimmed();
      const QStringList w = line.split(QLatin1Char(' '), Qt::SkipEmptyParts);
      if (line.startsWith(QLatin1Char('#')) || w.size() < 11) continue;
      if (w.mid(0, 6) != QStringList{"300", "200", "0", "0", "96", "64"}) continue;
      const int x = w[7].toInt(), y = w[8].toInt();
      QString script = w[9] == QLatin1String("stretch") ? QStringLiteral("stretch; ") : QString();
      if (w[6] == QLatin1String("move"))
        script += QStringLiteral("press 50,30; move %1,%2; release %1,%2").arg(50 + x).arg(30 + y);
      else
        script += QStringLiteral("press %1; move %2,%3; release %2,%3")
                      .arg(w[6] == QLatin1String("tl") ? "0,0" : "95,63")
                      .arg(x)
                      .arg(y);
      const QRect selection =
          w[10] == QLatin1String("refused")
              ? QRect(0, 0, 96, 64)
              : QRect(w[10].toInt(), w[11].toInt(), w[12].toInt(), w[13].toInt());
      QTest::newRow(qPrintable(line)) << script << selection;
      ++rows;
    }
    QVERIFY(rows >= 10);
  }

  void sharedDrag() {
    QFETCH(QString, script);
    QFETCH(QRect, selection);
    PreparePicture(300, 200);
    SelectionDriver driver([&] { RunSteps(script); });
    Form2->ShowModal();
    QVERIFY(!driver.timedOut());
    QCOMPARE(SelRect(), selection);
  }

  // ---- Size and place -----------------------------------------------------------------

  void geometry_data() {
    QTest::addColumn<int>("width");
    QTest::addColumn<int>("height");
    QTest::addColumn<int>("clientWidth");
    QTest::addColumn<int>("clientHeight");
    QTest::newRow("96x64") << 96 << 64 << 254 << 88;
    QTest::newRow("200 wide") << 200 << 100 << 254 << 124;
    QTest::newRow("250 wide") << 250 << 100 << 254 << 124;
    QTest::newRow("251 wide") << 251 << 100 << 255 << 124;
    QTest::newRow("700x550") << 700 << 550 << 704 << 574;
  }

  void geometry() {
    QFETCH(int, width);
    QFETCH(int, height);
    QFETCH(int, clientWidth);
    QFETCH(int, clientHeight);
    PreparePicture(width, height);
    vcl::testing::SetScreenSize(640, 480);
    int cw = 0, ch = 0, left = 0, top = 0, outerW = 0, outerH = 0, resized = 0;
    SelectionDriver driver([&] {
      cw = Form2->ClientWidth();
      ch = Form2->ClientHeight();
      left = Form2->Left();
      top = Form2->Top();
      outerW = Form2->Width();
      outerH = Form2->Height();
      // The frame can be dragged, but the window returns to its size.
      Form2->SetClientWidth(clientWidth + 40);
      Form2->SetClientHeight(clientHeight - 10);
      resized = Form2->ClientWidth() * 10000 + Form2->ClientHeight();
    });
    Form2->ShowModal();
    vcl::testing::SetScreenSize(0, 0);
    QCOMPARE(driver.shows(), 1);
    QCOMPARE(cw, clientWidth);
    QCOMPARE(ch, clientHeight);
    QCOMPARE(resized, clientWidth * 10000 + clientHeight);
    // 15 pixels above and left of the centre, truncated toward zero, not
    // clamped: negative on a screen smaller than the window.
    const int expectTop = (480 - outerH - 30) / 2, expectLeft = (640 - outerW - 30) / 2;
    QCOMPARE(top, expectTop);
    QCOMPARE(left, expectLeft);
    if (width == 700) {
      QVERIFY(top < 0);
      QVERIFY(left < 0);
    }
  }

  // ---- Keys -------------------------------------------------------------------------------

  void keys_data() {
    QTest::addColumn<int>("key");
    QTest::addColumn<bool>("closes");
    QTest::newRow("Space") << int(Qt::Key_Space) << true;
    QTest::newRow("Enter") << int(Qt::Key_Return) << true;
    QTest::newRow("Esc") << int(Qt::Key_Escape) << true;
    QTest::newRow("letter") << int(Qt::Key_Q) << true;
    QTest::newRow("Tab") << int(Qt::Key_Tab) << false;
    QTest::newRow("Left") << int(Qt::Key_Left) << false;
    QTest::newRow("Right") << int(Qt::Key_Right) << false;
    QTest::newRow("Up") << int(Qt::Key_Up) << false;
    QTest::newRow("Down") << int(Qt::Key_Down) << false;
  }

  void keys() {
    QFETCH(int, key);
    QFETCH(bool, closes);
    PreparePicture(120, 80);
    bool closed = false;
    SelectionDriver driver([&] {
      PressKey(key);
      closed = Form2->ModalResult() != vcl::mrNone;
    });
    Form2->ShowModal();
    QCOMPARE(driver.shows(), 1);
    QCOMPARE(closed, closes);
    QCOMPARE(Form1->SourceBitmap->Width(), 96);  // the crop ran either way
  }

  void keyDuringDragUsesCommittedSelection() {
    PreparePicture(300, 200);
    {
      SelectionDriver driver([] {
        PicPress(95, 63);
        PicMove(150, 120);
        PressKey(Qt::Key_A);
      });
      Form2->ShowModal();
    }
    QCOMPARE(Form1->SourceBitmap->Width(), 96);
    QCOMPARE(Form1->SourceBitmap->Height(), 64);
    // Each showing starts afresh.
    PreparePicture(300, 200);
    {
      SelectionDriver driver([] { ClickBox(Form2->CheckBox2); });
      Form2->ShowModal();
    }
    QVERIFY(!Form2->Resizing);
    QCOMPARE(SelRect(), QRect(0, 0, 96, 64));
    QCOMPARE(Form1->SourceBitmap->Width(), 300);
    PreparePicture(300, 200);
    {
      SelectionDriver driver;
      Form2->ShowModal();
    }
    QVERIFY(!Form2->CheckBox2->Checked());
    QCOMPARE(Form1->SourceBitmap->Width(), 96);
  }

  // ---- Cursor feedback --------------------------------------------------------------------

  void cursors() {
    PreparePicture(300, 200);
    std::vector<std::pair<QString, vcl::TCursor>> seen;
    SelectionDriver driver([&] {
      auto note = [&](const char* what) {
        seen.emplace_back(QString::fromLatin1(what), Form2->Cursor());
      };
      PicHover(50, 30);
      note("inside");
      PicHover(95, 63);
      note("bottom-right corner");
      PicHover(50, 30);
      note("inside right after a corner");
      PicHover(51, 30);
      note("inside again");
      PicHover(3, 2);
      note("top-left corner");
      PicHover(200, 150);
      note("outside");
      PicHover(50, 64);
      note("bottom border line");
      PicPress(50, 64);
      note("press on the border line");
      PicRelease(50, 64);
      note("release");
      PicPress(0, 0);
      note("press on a handle");
      PicRelease(0, 0);
      note("release of the handle");
    });
    Form2->ShowModal();
    const std::vector<std::pair<QString, vcl::TCursor>> expected = {
        {"inside", vcl::crSizeAll},
        {"bottom-right corner", vcl::crSizeNWSE},
        {"inside right after a corner", vcl::crDefault},
        {"inside again", vcl::crSizeAll},
        {"top-left corner", vcl::crSizeNWSE},
        {"outside", vcl::crDefault},
        {"bottom border line", vcl::crDefault},
        {"press on the border line", vcl::crSizeAll},
        {"release", vcl::crDefault},
        {"press on a handle", vcl::crArrow},
        {"release of the handle", vcl::crDefault},
    };
    QCOMPARE(seen.size(), expected.size());
    for (std::size_t i = 0; i < expected.size(); ++i) {
      QCOMPARE(seen[i].first, expected[i].first);
      QCOMPARE(seen[i].second, expected[i].second);
    }
  }

  // ---- What the window shows ------------------------------------------------------------

  void drawing() {
    PreparePicture(96, 64, [](int, int) { return qRgb(255, 255, 255); });
    QImage first, second, duringMove, afterReject;
    SelectionDriver driver([&] {
      first = Form2->ClientImage();
      Form2->Invalidate();
      QTest::qWait(20);
      second = Form2->ClientImage();
      // A drag frame reaches the window and stays there until the release.
      PicPress(40, 30);
      PicMove(41, 30);
      QTest::qWait(20);
      duringMove = Form2->Canvas()->Image().copy();
      PicMove(45, 30);  // 5 right: past the picture's edge, so the release rejects it
      PicRelease(45, 30);
      QTest::qWait(20);
      afterReject = Form2->ClientImage();
    });
    Form2->ShowModal();
    QCOMPARE(driver.shows(), 1);
    const QRgb black = 0, white = 0xFFFFFF;
    // Picture pixel (x, y) is client pixel (x + 2, y + 22).
    auto at = [](const QImage& im, int x, int y) { return PixelAt(im, x + 2, y + 22); };
    // Solid handles inside the corners of the whole picture: 0..5 x 0..5 and
    // 90..95 x 58..63.
    for (int y = 0; y < 6; ++y)
      for (int x = 0; x < 6; ++x) {
        QCOMPARE(at(first, x, y), black);
        QCOMPARE(at(first, 90 + x, 58 + y), black);
      }
    QCOMPARE(at(first, 6, 6), white);
    QCOMPARE(at(first, 89, 57), white);
    // A dotted outline along row 0 and column 95: some dots, some gaps.
    int dots = 0;
    for (int x = 10; x < 80; ++x) dots += at(first, x, 0) == black ? 1 : 0;
    QVERIFY(dots > 20 && dots < 50);
    dots = 0;
    for (int y = 8; y < 50; ++y) dots += at(first, 95, y) == black ? 1 : 0;
    QVERIFY(dots > 10 && dots < 32);
    QCOMPARE(at(first, 40, 30), white);  // the inside is not filled
    // A repaint with no drag in between shows the same.
    const QRect picture(2, 22, 96, 64);
    QCOMPARE(second.copy(picture), first.copy(picture));
    // The moved frame: handle at (1..6, 0..5); the old handle spot cleared.
    QCOMPARE(at(duringMove, 6, 5), black);
    QCOMPARE(at(duringMove, 0, 5), white);
    // Rejected: back to the committed selection.
    QCOMPARE(afterReject.copy(picture), first.copy(picture));
  }

  // ---- A picture that vanished before the window loads it ---------------------------------

  void vanishedPictureClosesAtOnce() {
    const QString path = PreparePicture(120, 80);
    QVERIFY(QFile::remove(path));
    {
      SelectionDriver driver;
      Form2->ShowModal();  // must not wait for a key
      QCOMPARE(driver.shows(), 0);
    }
    QVERIFY(Form1->SourceBitmap != nullptr);
    QCOMPARE(Form1->SourceBitmap->Width(), 0);
    QCOMPARE(Form1->SourceBitmap->Height(), 0);
    QVERIFY(Form2->LoadError.contains(QStringLiteral("Cannot open file")));
    QVERIFY(Form2->WorkBitmap == nullptr);
    // The window is fine for the next picture.
    PreparePicture(120, 80);
    SelectionDriver next;
    Form2->ShowModal();
    QCOMPARE(next.shows(), 1);
    QCOMPARE(Form1->SourceBitmap->Width(), 96);
  }
};

int main(int argc, char** argv) {
  SelectionTest tests;
  return RunTests(argc, argv, &tests);
}

#include "selection_test.moc"
