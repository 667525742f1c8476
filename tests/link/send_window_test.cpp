// File > Send to Calculator through the main window, with the fake calculator
// on libticables' virtual cable: the menu follows the picture, the program
// the window makes arrives, each failure and Cancel give their message.
#include <QMenu>
#include <QTest>
#include <cstring>
#include <ctime>

#include "main/form1.h"
#include "tests/link/fake_link.h"
#include "tests/open/open_support.h"
#include "tests/save/save_support.h"
#include "vcl/progress.h"
#include "vcl/testing.h"

using vcl::testing::Messages;

namespace {

// A picture of the five greys, opened through File > Open as a user does.
bool OpenPicture() {
  // Each 2 by 2 block has one level, and the blocks to its right and below it have the next: with
  // five levels, x = 8 and y = 4 give (4 + 2) % 5 = 1.
  calcfile::LevelGrid levels;
  for (int y = 0; y < calcfile::kScreenHeight; ++y)
    for (int x = 0; x < calcfile::kScreenWidth; ++x)
      levels[y][x] = (x / 2 + y / 2) % calcfile::kLevelCount;
  return savetest::OpenLevels(levels);
}

// The virtual cable, on which the calculator cannot be told.
std::vector<calclink::Cable> VirtualCable(bool& permissionDenied) {
  // Takes the place of the window's own cable search, so the tests do not depend on what is
  // plugged in. The flag is a second result and is written on each call.
  permissionDenied = false;
  return {*calclink::ParseCable(fakelink::kSenderCable)};
}

const calcfile::Calculator& CalculatorNamed(const QString& id) {
  return *calcfile::CalculatorById(id.toStdString());
}

// The index of the calculator in the question "Which calculator is on the cable?".
int ChoiceOf(const calcfile::Calculator& c) {
  return int(calcfile::CalculatorIndex(c));
}

}  // namespace

// Qt Test runs the private slots as tests, once per row where a slot of the same name ending in
// _data exists, with init before and cleanup after each run. The tests work on the global Form1:
// they set its hooks and queue the answers to dialogs, click Send1, then read the recorded
// messages and choices. An answer queued after the click would come too late, since the question
// is asked during it. A fake has to be ready before the click, and its record is read after
// Finish.
class SendWindowTest : public QObject {
  Q_OBJECT

 private slots:
  // Each test starts with the picture shown, the name "PIC", a clock that
  // stands still, and the virtual cable.
  void init() {
    // Has to come first: StartTool gives a fresh Form1, so settings made earlier would be lost
    // with the old one.
    opentest::StartTool();
    QVERIFY(OpenPicture());
    Form1->Edit1->SetText(QStringLiteral("PIC"));
    // programArrives compares what was sent with a program saved afterwards. As this clock gives
    // the same second each time, the two cannot differ because time passed in between.
    Form1->SeedClock = [] { return std::time_t(1'700'000'000); };
    Form1->FindSendCables = VirtualCable;
    // In tenths of a second: 5 seconds here, while the tests that wait for silence lower it to 3,
    // which is 0.3 seconds.
    Form1->SendTimeoutTenths = 50;
    // Messages, choices and the progress hook live outside the form and would carry over from the
    // test before. An old hook may also refer to a counter on that test's stack, which is gone by
    // now.
    vcl::testing::ClearMessages();
    vcl::testing::ClearChoices();
    vcl::testing::SetProgressHook({});
  }

  void cleanup() { opentest::StopTool(); }

  void menuFollowsThePicture() {
    QCOMPARE(Form1->Send1->Action()->text().remove('&'), QStringLiteral("Send to Calculator..."));
    QCOMPARE(Form1->Send1->Parent(), Form1->File1);
    // The menu brings its items up to date when it is about to open. Sending the signal by hand
    // does that without a menu on the screen.
    emit Form1->File1->SubMenu()->aboutToShow();
    QVERIFY(Form1->Send1->Enabled());
    opentest::StartTool();  // afresh: no picture yet
    emit Form1->File1->SubMenu()->aboutToShow();
    QVERIFY(!Form1->Send1->Enabled());
  }

  void programArrives_data() {
    QTest::addColumn<QString>("model");
    QTest::addColumn<QString>("says");
    QTest::newRow("TI-83") << "ti83"
                           << "PIC is on the TI-83. To run it, type Send(9prgmPIC at the home "
                              "screen and press ENTER.";
    QTest::newRow("TI-83 Plus") << "ti83plus"
                                << "PIC is on the TI-83 Plus/TI-84 Plus. To run it, type "
                                   "Asm(prgmPIC at the home screen and press ENTER.";
  }

  void programArrives() {
    QFETCH(QString, model);
    QFETCH(QString, says);
    const calcfile::Calculator& calculator = CalculatorNamed(model);
    const std::string dir = fakelink::NewDir();
    fakelink::FakeCalculator fake(model.toStdString(), "accept", dir + "/received");
    QVERIFY(fake.Ready());
    vcl::testing::SetNextChoice(ChoiceOf(calculator));
    int progressShown = 0;
    vcl::testing::SetProgressHook([&](vcl::TProgressDialog&) { ++progressShown; });
    Form1->Send1->Click();
    QCOMPARE(fake.Finish(), 0);

    QCOMPARE(vcl::testing::Choices().size(), 1u);
    QCOMPARE(vcl::testing::Choices()[0].text, QStringLiteral("Which calculator is on the cable?"));
    QCOMPARE(vcl::testing::Choices()[0].choices,
             (QStringList{QStringLiteral("TI-83"), QStringLiteral("TI-83 Plus/TI-84 Plus")}));
    QVERIFY(progressShown > 0);
    QCOMPARE(Messages().size(), 1u);
    QCOMPARE(Messages()[0].caption, QStringLiteral("Send to Calculator"));
    QCOMPARE(Messages()[0].text, says);
    QVERIFY(!Messages()[0].error);

    // What arrived is the program File > Save writes with the same settings.
    const QString saved =
        QString::fromStdString(dir) + "/pic." +
        QString::fromLatin1(calculator.extension.data(), qsizetype(calculator.extension.size()));
    // The file name is queued before the click, like a choice. The fake's record must then match
    // this saved file in header, data and checksum, so sending and saving cannot drift apart
    // unnoticed.
    vcl::testing::SetNextFileName(saved);
    Form1->Save1->Click();
    const QByteArray file = savetest::ReadFile(saved);
    const std::vector<std::uint8_t> bytes(file.begin(), file.end());
    QCOMPARE(bytes.size(), calculator.fileSize);
    const fakelink::Received got = fakelink::ReadReceived(dir + "/received");
    QVERIFY(got.header == fakelink::ExpectedHeader(calculator, bytes));
    QVERIFY(got.data == fakelink::ExpectedData(calculator, bytes));
    QVERIFY(got.checksum == fakelink::ExpectedChecksum(got.data));
  }

  // The messages are compared whole, so the 6573 bytes named in the second row have to follow when
  // the program's size changes.
  void failuresSayWhy_data() {
    QTest::addColumn<QString>("mode");
    QTest::addColumn<QString>("says");
    QTest::newRow("refused") << "refuse"
                             << "The calculator refused the program. Quit any menu or running "
                                "program (2nd QUIT), then send again.";
    QTest::newRow("out of memory") << "full"
                                   << "The calculator does not have enough free memory for PIC "
                                      "(6573 bytes). Delete or archive something (2nd MEM) and "
                                      "send again.";
    QTest::newRow("broken off") << "break"
                                << "The transfer broke off halfway. The calculator keeps no part "
                                   "of the program. Check that the cable is pushed in firmly at "
                                   "both ends and send again.";
    QTest::newRow("no answer") << "silent"
                               << "The calculator did not answer. Check that it is turned on, at "
                                  "the home screen and not busy, and that the cable is pushed in "
                                  "firmly at both ends.";
  }

  void failuresSayWhy() {
    QFETCH(QString, mode);
    QFETCH(QString, says);
    const std::string dir = fakelink::NewDir();
    fakelink::FakeCalculator fake("ti83", mode.toStdString(), dir + "/received");
    QVERIFY(fake.Ready());
    Form1->SendTimeoutTenths = 3;
    vcl::testing::SetNextChoice(0);
    Form1->Send1->Click();
    QCOMPARE(fake.Finish(), 0);
    QCOMPARE(Messages().size(), 1u);
    QCOMPARE(Messages()[0].text, says);
    QVERIFY(Messages()[0].error);
    QVERIFY(fakelink::ReadReceived(dir + "/received").data.empty());
  }

  void cancelStopsTheSend() {
    const std::string dir = fakelink::NewDir();
    fakelink::FakeCalculator fake("ti83", "silent", dir + "/received");
    QVERIFY(fake.Ready());
    Form1->SendTimeoutTenths = 3;
    vcl::testing::SetNextChoice(0);
    // With the silent fake the send would otherwise end in the message about no answer, so the
    // text expected below shows that the cancel came through.
    vcl::testing::SetProgressHook([](vcl::TProgressDialog& dialog) { dialog.Cancel(); });
    Form1->Send1->Click();
    QCOMPARE(fake.Finish(), 0);
    QCOMPARE(Messages().size(), 1u);
    QCOMPARE(Messages()[0].text,
             QStringLiteral("Sending cancelled. The calculator keeps no part of the program."));
    QVERIFY(fakelink::ReadReceived(dir + "/received").data.empty());
  }

  // A TI-84 Plus on its own USB port tells the cable which calculator it is:
  // no question, and the program goes by the USB protocol.
  void usbCalculatorIsNotAsked() {
    // Overrides the cable that init set. No choice is queued, as this cable must lead to the TI-83
    // Plus program without a question.
    Form1->FindSendCables = [](bool& permissionDenied) {
      permissionDenied = false;
      return std::vector<calclink::Cable>{*calclink::ParseCable(fakelink::kSenderUsbCable)};
    };
    const std::string dir = fakelink::NewDir();
    fakelink::FakeCalculator fake("ti84plus-usb", "accept", dir + "/received");
    QVERIFY(fake.Ready());
    Form1->Send1->Click();
    QCOMPARE(fake.Finish(), 0);
    QVERIFY(vcl::testing::Choices().empty());
    QCOMPARE(Messages().size(), 1u);
    QCOMPARE(Messages()[0].text,
             QStringLiteral("PIC is on the TI-83 Plus/TI-84 Plus. To run it, type Asm(prgmPIC at "
                            "the home screen and press ENTER."));
    QVERIFY(!fakelink::ReadReceived(dir + "/received").data.empty());
  }

  void choosingNoCalculatorSendsNothing() {
    int progressShown = 0;
    vcl::testing::SetProgressHook([&](vcl::TProgressDialog&) { ++progressShown; });
    // -1 means that the question was closed without an answer. The send must end there, with no
    // progress dialog and no message.
    vcl::testing::SetNextChoice(-1);
    Form1->Send1->Click();
    QCOMPARE(vcl::testing::Choices().size(), 1u);
    QCOMPARE(progressShown, 0);
    QVERIFY(Messages().empty());
  }

  void noCableIsSaidAtOnce_data() {
    QTest::addColumn<bool>("denied");
    QTest::addColumn<QString>("says");
    QTest::newRow("none") << false
                          << "No link cable found. Connect the calculator with its USB cable or "
                             "a SilverLink cable, turn the calculator on, and try again.";
    QTest::newRow("no permission")
        << true
        << "A link cable is connected, but you have no permission to use it. Install the "
           "libticables2 package (libticables2-8 on Debian 12): its udev rules give you access "
           "to TI link cables. Then unplug the cable and plug it in again.";
  }

  void noCableIsSaidAtOnce() {
    QFETCH(bool, denied);
    QFETCH(QString, says);
    // The list is empty in both rows, so the flag alone decides between the two messages. denied
    // is captured by value, because the hook stays in Form1 after this function has returned.
    Form1->FindSendCables = [denied](bool& permissionDenied) {
      permissionDenied = denied;
      return std::vector<calclink::Cable>{};
    };
    int progressShown = 0;
    vcl::testing::SetProgressHook([&](vcl::TProgressDialog&) { ++progressShown; });
    Form1->Send1->Click();
    QCOMPARE(Messages().size(), 1u);
    QCOMPARE(Messages()[0].text, says);
    QVERIFY(Messages()[0].error);
    QCOMPARE(progressShown, 0);
    QVERIFY(vcl::testing::Choices().empty());
  }

  void invalidNameIsRefused() {
    // The name starts with a digit, which a program name may not. init has provided a cable, so
    // the missing question shows that the name is checked before the calculator is asked for.
    Form1->Edit1->SetText(QStringLiteral("9LIVES"));
    Form1->Send1->Click();
    QCOMPARE(Messages().size(), 1u);
    QCOMPARE(Messages()[0].text, QStringLiteral("Invalid name"));
    QVERIFY(vcl::testing::Choices().empty());
  }

  // init clears the hook before each test, but nothing else does so after the last one.
  void cleanupTestCase() { vcl::testing::SetProgressHook({}); }
};

// The class with Q_OBJECT is defined in this source file, so its moc output has to be included
// below the full definition.
int main(int argc, char** argv) {
  SendWindowTest tests;
  return opentest::RunTests(argc, argv, &tests);
}

#include "send_window_test.moc"
