// The program settings controls, driven as a user would: the Time bar, the
// ending and key buttons, and the name box with its check.
#include <QLineEdit>
#include <QSlider>

#include "gui_support.h"

using namespace vcl;
using guitest::ClickIndicator;
using guitest::RunTool;

class SettingsTest : public QObject {
  Q_OBJECT

 private slots:
  void init() { sandbox_ = guitest::ToolSandbox(guitest::FirstRun::Done); }
  void cleanup() { sandbox_.reset(); }

  void timeBar_data() {
    QTest::addColumn<QList<int>>("keys");
    QTest::addColumn<int>("seconds");
    QTest::addColumn<QString>("label");
    QTest::newRow("0") << QList<int>{Qt::Key_Home} << 0 << "0 seconds";
    QTest::newRow("1, still plural") << QList<int>{Qt::Key_Home, Qt::Key_Right} << 1 << "1 seconds";
    QTest::newRow("60") << QList<int>{Qt::Key_End} << 60 << "60 seconds";
    QTest::newRow("page up from 10") << QList<int>{Qt::Key_PageUp} << 12 << "12 seconds";
  }
  void timeBar() {
    QFETCH(QList<int>, keys);
    QFETCH(int, seconds);
    QFETCH(QString, label);
    RunTool([&] {
      for (int key : keys) QTest::keyClick(Form1->Time->Slider(), Qt::Key(key));
      QCOMPARE(Form1->Time->Position(), seconds);
      QCOMPARE(Form1->Seconds, seconds);
      QCOMPARE(Form1->Label13->Caption(), label);
    });
  }

  void switchingEndingsKeepsValues() {
    RunTool([] {
      Form1->Time->SetPosition(25);
      QCOMPARE(Form1->Seconds, 25);

      auto expectMode = [](bool byTime) {
        QCOMPARE(Form1->RB1->Checked(), byTime);
        QCOMPARE(Form1->RB2->Checked(), !byTime);
        QCOMPARE(Form1->EndByTime, byTime);
        QCOMPARE(Form1->EndByKey, !byTime);
        QCOMPARE(Form1->Time->Enabled(), byTime);
        QCOMPARE(Form1->Label13->Enabled(), byTime);
        QCOMPARE(Form1->RBP1->Enabled(), !byTime);
        QCOMPARE(Form1->RBP2->Enabled(), !byTime);
      };

      ClickIndicator(Form1->RB2->Widget());
      expectMode(false);
      ClickIndicator(Form1->RBP2->Widget());
      QVERIFY(!Form1->KeyEnter && Form1->KeyClear);
      QVERIFY(Form1->RBP2->Checked() && !Form1->RBP1->Checked());

      ClickIndicator(Form1->RB1->Widget());
      expectMode(true);
      QCOMPARE(Form1->Time->Position(), 25);
      QCOMPARE(Form1->Seconds, 25);
      QCOMPARE(Form1->Label13->Caption(), QStringLiteral("25 seconds"));
      QVERIFY(Form1->RBP2->Checked());  // kept while disabled
      QVERIFY(Form1->KeyClear);

      ClickIndicator(Form1->RB2->Widget());
      expectMode(false);
      QVERIFY(Form1->RBP2->Checked() && Form1->KeyClear);
      ClickIndicator(Form1->RBP1->Widget());
      QVERIFY(Form1->KeyEnter && !Form1->KeyClear);

      // A click on the checked button raises nothing: a field changed behind
      // the buttons' back stays as it is.
      Form1->EndByTime = true;
      Form1->KeyEnter = false;
      ClickIndicator(Form1->RB2->Widget());
      ClickIndicator(Form1->RBP1->Widget());
      QVERIFY(Form1->EndByTime);
      QVERIFY(!Form1->KeyEnter);
    });
  }

  void nameCheck_data() {
    QTest::addColumn<QString>("typed");
    QTest::addColumn<bool>("refused");
    QTest::newRow("empty") << "" << true;
    QTest::newRow("starts with a digit") << "1pic" << true;
    QTest::newRow("blank inside") << "a b" << true;
    QTest::newRow("letters and digits") << "pic2" << false;
    QTest::newRow("eight letters") << "zpicture" << false;
  }
  void nameCheck() {
    QFETCH(QString, typed);
    QFETCH(bool, refused);
    RunTool([&] {
      QVERIFY(guitest::ActivateMainWindow());
      QLineEdit* edit = Form1->Edit1->LineEdit();
      Form1->Edit1->SetFocus();
      QTRY_VERIFY(edit->hasFocus());
      edit->selectAll();
      QTest::keyClick(edit, Qt::Key_Delete);
      QTest::keyClicks(edit, typed);
      QTest::keyClick(edit, Qt::Key_Tab);
      if (refused) {
        QTRY_COMPARE(testing::Messages().size(), 1u);
        QCOMPARE(testing::Messages()[0].text, QStringLiteral("Invalid name"));
        QVERIFY(testing::Messages()[0].caption.isEmpty());
        QVERIFY(!testing::Messages()[0].error);
        QTRY_VERIFY(edit->hasFocus());
      } else {
        QTRY_VERIFY(Form1->Time->Slider()->hasFocus());
        QTest::qWait(20);
        QCOMPARE(testing::Messages().size(), 0u);
      }
    });
  }

  void menuCommandDoesNotCheckTheName() {
    RunTool([] {
      QVERIFY(guitest::ActivateMainWindow());
      Form1->Edit1->SetFocus();
      QTRY_VERIFY(Form1->Edit1->Focused());
      Form1->Edit1->LineEdit()->clear();
      Form1->Save1->Action()->trigger();
      QTest::qWait(20);
      for (const testing::Message& m : testing::Messages())
        QVERIFY(m.text != QStringLiteral("Invalid name"));
      QVERIFY(Form1->Edit1->Focused());
    });
  }

  void nameIsUpperCaseAndAtMostEightCharacters() {
    RunTool([] {
      QVERIFY(guitest::ActivateMainWindow());
      QLineEdit* edit = Form1->Edit1->LineEdit();
      Form1->Edit1->SetFocus();
      QTRY_VERIFY(edit->hasFocus());
      edit->selectAll();
      QTest::keyClicks(edit, "zpic");
      QCOMPARE(Form1->Edit1->Text(), QStringLiteral("ZPIC"));
      QTest::keyClicks(edit, "ture");
      QCOMPARE(Form1->Edit1->Text(), QStringLiteral("ZPICTURE"));
      QTest::keyClick(edit, Qt::Key_End);
      QTest::keyClicks(edit, "x");  // a ninth character is refused
      QCOMPARE(Form1->Edit1->Text(), QStringLiteral("ZPICTURE"));
    });
  }

 private:
  std::unique_ptr<guitest::Sandbox> sandbox_;
};

QUORVANE_GUI_TEST_MAIN(SettingsTest)
#include "settings_test.moc"
