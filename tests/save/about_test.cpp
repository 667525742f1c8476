// Help > About and Help > Help through the main window's menu: the about
// window's keys, links, place and picture, and the help viewer.
#include <QApplication>
#include <QCursor>
#include <QScrollBar>
#include <QTest>
#include <QTextBrowser>

#include "about/about_picture.h"
#include "about/form3.h"
#include "main/form1.h"
#include "tests/open/open_support.h"
#include "tests/save/save_support.h"
#include "vcl/helpviewer.h"
#include "vcl/shell.h"
#include "vcl/testing.h"

using namespace savetest;

namespace {

// Shows the about window through the menu and runs act inside it. Returns
// when the window has closed; act must close it.
bool ShowAbout(const std::function<void()>& act) {
  bool wasAbout = false;
  ModalDriver driver([&](QWidget* modal) {
    wasAbout = modal == Form3->Window();
    act();
    if (Form3->Visible() && Form3->ModalResult() == vcl::mrNone) Form3->Close();
  });
  Form1->About1->Click();
  return wasAbout && driver.ran() && !Form3->Visible();
}

bool AboutStillOpen() {
  return Form3->Visible() && Form3->ModalResult() == vcl::mrNone;
}

QList<QWidget*> VisibleWindows() {
  QList<QWidget*> shown;
  for (QWidget* w : QApplication::topLevelWidgets())
    if (w->isVisible()) shown << w;
  return shown;
}

void DeleteClosedWindows() {
  QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
  QCoreApplication::processEvents();
}

}  // namespace

class AboutTest : public QObject {
  Q_OBJECT

 private slots:
  void init() { opentest::StartTool(); }
  void cleanup() {
    vcl::SetUrlOpener({});
    opentest::StopTool();
  }

  // The first showing is at the designed place, the next where it was left.
  void firstShownAtItsPlaceAndShownAgainWhereItWas() {
    vcl::TForm* const first = Form3;
    QPoint firstPlace, secondPlace;
    QVERIFY(ShowAbout([&] {
      firstPlace = {Form3->Left(), Form3->Top()};
      Form3->Window()->move(300, 200);  // the user drags it away
    }));
    QVERIFY(ShowAbout([&] { secondPlace = {Form3->Left(), Form3->Top()}; }));
    QCOMPARE(firstPlace, QPoint(374, 262));
    QCOMPARE(secondPlace, QPoint(300, 200));
    QCOMPARE(static_cast<vcl::TForm*>(Form3), first);
    QVERIFY(Form1->Visible());
  }

  void keys_data() {
    QTest::addColumn<int>("key");
    QTest::addColumn<bool>("closes");
    QTest::newRow("Esc") << int(Qt::Key_Escape) << true;
    QTest::newRow("Enter") << int(Qt::Key_Return) << true;
    QTest::newRow("letter") << int(Qt::Key_Q) << true;
    QTest::newRow("digit") << int(Qt::Key_7) << true;
    QTest::newRow("space") << int(Qt::Key_Space) << true;
    QTest::newRow("Backspace") << int(Qt::Key_Backspace) << true;
    QTest::newRow("arrow left") << int(Qt::Key_Left) << false;
    QTest::newRow("arrow down") << int(Qt::Key_Down) << false;
    QTest::newRow("Shift alone") << int(Qt::Key_Shift) << false;
  }
  void keys() {
    QFETCH(int, key);
    QFETCH(bool, closes);
    bool openAfterKey = true;
    QVERIFY(ShowAbout([&] {
      QTest::keyClick(Form3->Window(), Qt::Key(key));
      openAfterKey = AboutStillOpen();
    }));
    QCOMPARE(openAfterKey, !closes);
    QVERIFY(vcl::testing::Messages().empty());
  }

  void linksOpenAndTheWindowStays() {
    QStringList opened;
    vcl::SetUrlOpener([&](const QString& url) {
      opened << url;
      return true;
    });
    bool openAfterClicks = false;
    Qt::CursorShape cursor1 = Qt::ArrowCursor, cursor2 = Qt::ArrowCursor;
    QVERIFY(ShowAbout([&] {
      cursor1 = Form3->Label1->Widget()->cursor().shape();
      cursor2 = Form3->Label2->Widget()->cursor().shape();
      QTest::mouseClick(Form3->Label1->Widget(), Qt::LeftButton);
      QTest::mouseClick(Form3->Label2->Widget(), Qt::LeftButton);
      openAfterClicks = AboutStillOpen();
    }));
    QVERIFY(openAfterClicks);
    QCOMPARE(opened, (QStringList{QStringLiteral("mailto:quorvane@example.org"),
                                  QStringLiteral("https://example.org/quorvane")}));
    QCOMPARE(cursor1, Qt::PointingHandCursor);
    QCOMPARE(cursor2, Qt::PointingHandCursor);
    QVERIFY(vcl::testing::Messages().empty());
  }

  // The picture fills the window; above the links it shows unchanged.
  void showsItsPicture() {
    QImage shown;
    QVERIFY(ShowAbout([&] { shown = Form3->ClientImage(); }));
    QCOMPARE(shown.size(), QSize(200, 200));
    const QImage picture = about::MakeAboutPicture();
    QCOMPARE(picture.format(), QImage::Format_Indexed8);
    QCOMPARE(picture.colorCount(), 256);
    for (int y = 0; y < 156; ++y)
      for (int x = 0; x < 200; ++x)
        QCOMPARE(shown.pixel(x, y) & 0xFFFFFFu, picture.pixel(x, y) & 0xFFFFFFu);
  }

  void helpOpensTheViewerAndTheToolGoesOn() {
    // The normal lookup: the test runs from bin/, so ../share/quorvane holds
    // the built help file.
    Form1->Instuctions1->Click();
    QTextBrowser* viewer = vcl::HelpViewer();
    QVERIFY(viewer != nullptr);
    QVERIFY(viewer->isVisible());
    QVERIFY(viewer->isWindow());
    QVERIFY(viewer->isReadOnly());
    QCOMPARE(QApplication::activeModalWidget(), nullptr);
    QVERIFY(viewer->toPlainText().contains(QStringLiteral("Contents")));
    QVERIFY(viewer->toPlainText().contains(QStringLiteral("Saving the program")));
    QCOMPARE(viewer->verticalScrollBar()->value(), 0);  // at its start
    QVERIFY(Form1->Visible());

    // Again: the same window, back at the start.
    viewer->verticalScrollBar()->setValue(viewer->verticalScrollBar()->maximum());
    Form1->Instuctions1->Click();
    QCOMPARE(vcl::HelpViewer(), viewer);
    QCOMPARE(viewer->verticalScrollBar()->value(), 0);
    QVERIFY(vcl::testing::Messages().empty());

    viewer->close();
    DeleteClosedWindows();
    QCOMPARE(vcl::HelpViewer(), nullptr);
  }

  void escapeClosesTheHelp() {
    Form1->Instuctions1->Click();
    QTextBrowser* viewer = vcl::HelpViewer();
    QVERIFY(viewer != nullptr);
    // The key goes to the active window, once the viewer is that window.
    QTRY_COMPARE(QApplication::activeWindow(), static_cast<QWidget*>(viewer));
    QTest::keyClick(viewer, Qt::Key_Escape);
    QVERIFY(!viewer->isVisible());
    DeleteClosedWindows();
    QCOMPARE(vcl::HelpViewer(), nullptr);
    QVERIFY(Form1->Visible());
  }

  void helpWithoutTheFileShowsNothing() {
    vcl::testing::SetDataSearchPath({NewDir()});
    const QList<QWidget*> before = VisibleWindows();
    Form1->Instuctions1->Click();
    QCoreApplication::processEvents();
    vcl::testing::SetDataSearchPath({});
    QCOMPARE(vcl::HelpViewer(), nullptr);
    QCOMPARE(VisibleWindows(), before);
    QVERIFY(vcl::testing::Messages().empty());
  }
};

int main(int argc, char** argv) {
  AboutTest tests;
  return opentest::RunTests(argc, argv, &tests);
}

#include "about_test.moc"
