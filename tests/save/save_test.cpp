// File > Save through the main window: refusals, the dialog, the file written
// and read back, the endings, and saves that cannot be written.
#include <signal.h>
#include <sys/resource.h>

#include <QApplication>
#include <QDir>
#include <QFile>
#include <QFileDialog>
#include <QLineEdit>
#include <QMessageBox>
#include <QPushButton>
#include <QTest>
#include <QTimer>
#include <cstring>
#include <ctime>
#include <random>

#include "main/form1.h"
#include "tests/open/open_support.h"
#include "tests/save/save_support.h"
#include "vcl/testing.h"

using namespace savetest;
using vcl::testing::Messages;

namespace {

// A picture with every level in every plane byte: level (x + 2y) mod 5.
void FillLevels(calcfile::LevelGrid& levels) {
  for (int y = 0; y < calcfile::kScreenHeight; ++y)
    for (int x = 0; x < calcfile::kScreenWidth; ++x) levels[y][x] = (x + 2 * y) % 5;
}

QByteArray TemplateBytes() {
  return QByteArray(reinterpret_cast<const char*>(Form1->Templates[0].bytes),
                    calcfile::kTi83.fileSize);
}

// One save through the menu with the dialog answered by name.
void SaveAs(const QString& path) {
  vcl::testing::SetNextFileName(path);
  Form1->Save1->Click();
}

void ChooseTime(int seconds) {
  Form1->RB1->SetChecked(true);
  Form1->Time->SetPosition(seconds);
}

void ChooseKey(bool enter) {
  Form1->RB2->SetChecked(true);
  (enter ? Form1->RBP1 : Form1->RBP2)->SetChecked(true);
}

}  // namespace

class SaveTest : public QObject {
  Q_OBJECT

 private slots:
  // Each test starts from the tool just started, with the picture opened,
  // the name "PIC", the time ending of 10 seconds and a clock that stands
  // still.
  void init() {
    opentest::StartTool();
    FillLevels(levels_);
    QVERIFY(OpenLevels(levels_));
    Form1->Edit1->SetText(QStringLiteral("PIC"));
    ChooseTime(10);
    Form1->SeedClock = [] { return std::time_t(1'700'000'000); };
    vcl::testing::ClearMessages();
    vcl::testing::ClearFileDialogs();
  }

  void cleanup() { opentest::StopTool(); }

  void refusedBeforeAnyPicture() {
    opentest::StartTool();  // afresh: no picture yet
    const QByteArray before = TemplateBytes();
    Form1->Save1->Click();
    QCOMPARE(Messages().size(), 1u);
    QCOMPARE(Messages()[0].text, QStringLiteral("No image loaded"));
    QCOMPARE(Messages()[0].caption, QStringLiteral("Error"));
    QVERIFY(vcl::testing::FileDialogs().empty());
    QCOMPARE(TemplateBytes(), before);
  }

  void cancelTouchesNothing() {
    const QString dir = NewDir();
    const QByteArray before = TemplateBytes();
    vcl::testing::SetNextFileCancel();
    Form1->Save1->Click();
    QCOMPARE(vcl::testing::FileDialogs().size(), 1u);
    const auto& dialog = vcl::testing::FileDialogs()[0];
    QCOMPARE(dialog.kind, QStringLiteral("save"));
    QCOMPARE(dialog.filter, QStringLiteral("Ti83 program files|*.83p|"
                                           "TI-83 Plus/TI-84 Plus program files (*.8xp)|*.8xp"));
    QCOMPARE(dialog.defaultExt, QStringLiteral("83p"));
    QVERIFY(Messages().empty());
    QCOMPARE(TemplateBytes(), before);
    QVERIFY(Entries(dir).isEmpty());
  }

  void savedFileReadsBack() {
    const QString dir = NewDir();
    SaveAs(dir + QStringLiteral("/pic"));  // typed without an extension
    QVERIFY(Messages().empty());
    QCOMPARE(Entries(dir), QStringList{QStringLiteral("pic.83p")});
    const QByteArray file = ReadFile(dir + QStringLiteral("/pic.83p"));
    const QString wrong = CheckProgramFile(file, {&levels_, "PIC"});
    QVERIFY2(wrong.isEmpty(), qPrintable(wrong));
    // The planes written are the ones the window keeps.
    calcfile::PlaneSet planes;
    QVERIFY(DecodePlanes(file, planes));
    QVERIFY(std::memcmp(planes, Form1->Planes, sizeof planes) == 0);
    QCOMPARE(QByteArray(Form1->ProgramName), QByteArray("PIC"));
    // The state is left as it was: the same picture can be saved again.
    QVERIFY(Form1->ImageLoaded);
  }

  // The seam answers as a user who confirmed the name, question included.
  void existingFileIsReplacedOnceConfirmed() {
    const QString path = NewDir() + QStringLiteral("/old.83p");
    WriteFile(path, QByteArray(10000, 'x'));
    SaveAs(path);
    QVERIFY(Messages().empty());
    const QString wrong = CheckProgramFile(ReadFile(path), {&levels_, "PIC"});
    QVERIFY2(wrong.isEmpty(), qPrintable(wrong));
  }

  // In the real dialog, choosing an existing file asks before replacing it;
  // No leaves the file byte for byte and nothing else is written.
  void replaceQuestion_data() {
    QTest::addColumn<bool>("replace");
    QTest::newRow("No keeps the file") << false;
    QTest::newRow("Yes replaces it") << true;
  }
  void replaceQuestion() {
    QFETCH(bool, replace);
    const QString dir = NewDir();
    const QString path = dir + QStringLiteral("/old.83p");
    const QByteArray old(10000, 'x');
    WriteFile(path, old);

    vcl::testing::InterceptFileDialogs(false);
    QString question;
    ModalDriver dialogDriver([&](QWidget* modal) {
      auto* dialog = qobject_cast<QFileDialog*>(modal);
      QVERIFY(dialog != nullptr);
      // The question is modal over the dialog, inside its accept().
      QTimer questionPoll;
      QObject::connect(&questionPoll, &QTimer::timeout, [&] {
        auto* box = qobject_cast<QMessageBox*>(QApplication::activeModalWidget());
        if (box == nullptr) return;
        questionPoll.stop();
        question = box->text();
        box->button(replace ? QMessageBox::Yes : QMessageBox::No)->click();
      });
      questionPoll.start(10);
      // The slip: the existing file's name is typed in the name box.
      // (selectFile would not do: on a shown dialog it leaves the box alone
      // once the box has the focus, which comes when the window is activated,
      // sooner or later.)
      dialog->setDirectory(dir);
      auto* nameBox = dialog->findChild<QLineEdit*>(QStringLiteral("fileNameEdit"));
      if (nameBox == nullptr) {
        dialog->reject();  // no question, so the check below fails
        return;
      }
      nameBox->setText(QStringLiteral("old.83p"));
      static_cast<QDialog*>(dialog)->accept();  // as the Save button does
      if (dialog->isVisible()) dialog->reject();
    });
    Form1->Save1->Click();
    vcl::testing::InterceptFileDialogs(true);

    QVERIFY(dialogDriver.ran());
    QVERIFY2(question.contains(QStringLiteral("old.83p")), qPrintable(question));
    QVERIFY(Messages().empty());
    QCOMPARE(Entries(dir), QStringList{QStringLiteral("old.83p")});
    if (replace) {
      const QString wrong = CheckProgramFile(ReadFile(path), {&Form1->Levels, "PIC"});
      QVERIFY2(wrong.isEmpty(), qPrintable(wrong));
    } else {
      QCOMPARE(ReadFile(path), old);
    }
  }

  void badNamesAreRefused_data() {
    QTest::addColumn<QString>("name");
    QTest::newRow("empty") << QString();
    QTest::newRow("digit first") << QStringLiteral("9LIVES");
    QTest::newRow("space") << QStringLiteral("MY PIC");
    QTest::newRow("punctuation") << QStringLiteral("A-B");
    QTest::newRow("not ASCII") << QStringLiteral("\u00C4PFEL");
  }
  void badNamesAreRefused() {
    QFETCH(QString, name);
    const QByteArray before = TemplateBytes();
    Form1->Edit1->SetText(name);
    Form1->Save1->Click();  // an unanswered dialog would be cancelled, and recorded
    Form1->Edit1->SetText(QStringLiteral("PIC"));
    QCOMPARE(Messages().size(), 1u);
    QCOMPARE(Messages()[0].text, QStringLiteral("Invalid name"));
    QCOMPARE(Messages()[0].caption, QString());
    QVERIFY(vcl::testing::FileDialogs().empty());
    QCOMPARE(TemplateBytes(), before);
  }

  // The planes are drawn from the clock in whole seconds: two saves in one
  // second are identical, a save in the next second differs.
  void seedIsTheClockSecond() {
    const QString dir = NewDir();
    const QString a = dir + QStringLiteral("/a.83p"), b = dir + QStringLiteral("/b.83p"),
                  c = dir + QStringLiteral("/c.83p");
    Form1->SeedClock = [] { return std::time_t(1000); };
    SaveAs(a);
    SaveAs(b);
    Form1->SeedClock = [] { return std::time_t(1001); };
    SaveAs(c);
    QVERIFY(Messages().empty());
    const QByteArray first = ReadFile(a);
    const QString wrong = CheckProgramFile(first, {&levels_, "PIC"});
    QVERIFY2(wrong.isEmpty(), qPrintable(wrong));
    QVERIFY(first == ReadFile(b));
    QVERIFY(first != ReadFile(c));
    calcfile::PlaneSet saved, drawn;
    QVERIFY(DecodePlanes(first, saved));
    calcfile::PlaneRandom random(1000);
    calcfile::BuildPlanes(levels_, random, drawn);
    QVERIFY(std::memcmp(saved, drawn, sizeof saved) == 0);
  }

  // The file is graded with the bars as they stand, like the preview.
  void barsDecideTheLevelsSaved() {
    const QString path = NewDir() + QStringLiteral("/bars.83p");
    // Every grey below 767: all black.
    for (vcl::TTrackBar* bar : {Form1->TBar1, Form1->TBar2, Form1->TBar3, Form1->TBar4})
      bar->SetPosition(767);
    SaveAs(path);
    calcfile::LevelGrid black;
    std::memset(black, 4, sizeof black);
    const QString wrong = CheckProgramFile(ReadFile(path), {&black, "PIC"});
    QVERIFY2(wrong.isEmpty(), qPrintable(wrong));
  }

  // Saves in a row, each patching the template the one before left: the
  // ending bytes 6555..6560 after each.
  void endingsFollowTheControls() {
    struct Step {
      const char* what;
      bool byTime;
      int seconds;
      bool enter;
      const char* flagAndCount;  // 6555..6559
      bool enterFlag;            // "1" at 6560
    };
    const Step steps[] = {
        {"time 10 s", true, 10, false, "100C8", false},
        {"time 60 s", true, 60, false, "104B0", false},
        {"key Enter", false, 0, true, "004B0", true},
        {"key Clear after Enter", false, 0, false, "004B0", false},
        {"time 0 s", true, 0, false, "10000", false},
        {"key Enter again", false, 0, true, "00000", true},
        {"time after Enter", true, 5, false, "10064", true},
    };
    const QString dir = NewDir();
    for (const Step& step : steps) {
      if (step.byTime)
        ChooseTime(step.seconds);
      else
        ChooseKey(step.enter);
      const QString path = dir + QStringLiteral("/end.83p");
      SaveAs(path);
      const QByteArray file = ReadFile(path);
      const QString wrong = CheckProgramFile(file, {&levels_, "PIC"});
      QVERIFY2(wrong.isEmpty(), qPrintable(step.what + QStringLiteral(": ") + wrong));
      QVERIFY2(file.mid(6555, 5) == step.flagAndCount, step.what);
      QVERIFY2((file[6560] == '1') == step.enterFlag, step.what);
    }
    QVERIFY(Messages().empty());
  }

  // Targets that cannot be written, also for root: the message, nothing
  // left behind, and whatever was there before kept whole.
  void missingFolder() {
    const QString dir = NewDir();
    SaveAs(dir + QStringLiteral("/missing/x.83p"));
    ExpectWriteError();
    QVERIFY(Entries(dir).isEmpty());
  }

  void folderInTheWay() {
    const QString dir = NewDir();
    const QString path = dir + QStringLiteral("/taken.83p");
    QDir().mkpath(path);
    WriteFile(path + QStringLiteral("/inside"), "kept");
    SaveAs(path);
    ExpectWriteError();
    QCOMPARE(Entries(dir), QStringList{QStringLiteral("taken.83p")});
    QCOMPARE(ReadFile(path + QStringLiteral("/inside")), QByteArray("kept"));
  }

  // The disk "fills up" half-way (a file size limit holds for root too): the
  // existing file is not truncated.
  void writeFailsHalfWay() {
    const QString dir = NewDir();
    const QString path = dir + QStringLiteral("/prev.83p");
    const QByteArray previous(9000, 'p');
    WriteFile(path, previous);

    struct sigaction ignore {
    }, old{};
    ignore.sa_handler = SIG_IGN;
    sigaction(SIGXFSZ, &ignore, &old);
    rlimit limit{}, saved{};
    getrlimit(RLIMIT_FSIZE, &saved);
    limit = saved;
    limit.rlim_cur = 1000;
    QVERIFY(setrlimit(RLIMIT_FSIZE, &limit) == 0);
    SaveAs(path);
    setrlimit(RLIMIT_FSIZE, &saved);
    sigaction(SIGXFSZ, &old, nullptr);

    ExpectWriteError();
    QCOMPARE(Entries(dir), QStringList{QStringLiteral("prev.83p")});
    QVERIFY(ReadFile(path) == previous);
  }

 private:
  calcfile::LevelGrid levels_ = {};

  static void ExpectWriteError() {
    QCOMPARE(Messages().size(), 1u);
    QCOMPARE(Messages()[0].text, QStringLiteral("Error writing file"));
    QCOMPARE(Messages()[0].caption, QString());
  }
};

int main(int argc, char** argv) {
  SaveTest tests;
  return opentest::RunTests(argc, argv, &tests);
}

#include "save_test.moc"
