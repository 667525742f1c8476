// File > Save for the TI-83 Plus family: the save dialog's two filters, the
// typed extension, and the .8xp file written from "config8x.dat" and read
// back; a .83p save beside it stays as it was.
#include <QComboBox>
#include <QFileDialog>
#include <QLineEdit>
#include <QTest>
#include <cstring>

#include "main/form1.h"
#include "tests/open/open_support.h"
#include "tests/save/save_support.h"
#include "vcl/testing.h"

using namespace savetest;
using vcl::testing::Messages;

namespace {

const calcfile::Calculator& kPlus = calcfile::kTi83Plus;

// Opens a 96 x 64 picture of level (3x + y) mod 5 at each pixel through
// File > Open; true when the window graded it so.
bool ShowPicture() {
  calcfile::LevelGrid levels;
  for (int y = 0; y < calcfile::kScreenHeight; ++y)
    for (int x = 0; x < calcfile::kScreenWidth; ++x) levels[y][x] = (3 * x + y) % 5;
  return OpenLevels(levels);
}

// Checks a .8xp file: size, signature, the entry's header, the compiled
// program's tokens, checksum, name, and every pixel set in as many planes as
// its level. Returns what is wrong, or an empty string.
QString CheckPlusFile(const QByteArray& file, const QByteArray& name) {
  if (file.size() != qsizetype(kPlus.fileSize)) return QStringLiteral("%1 bytes").arg(file.size());
  const auto* b = reinterpret_cast<const std::uint8_t*>(file.constData());
  if (!file.startsWith(QByteArray("**TI83F*\x1A\x0A\x00", 11))) return "no TI-83 Plus signature";
  if (b[55] != 13 || b[59] != 0x06) return "not a protected program with a 13-byte header";
  if (b[74] != 0xBB || b[75] != 0x6D) return "no compiled-program tokens";
  const unsigned stored = b[kPlus.checksumOffset()] | b[kPlus.checksumOffset() + 1] << 8;
  if (calcfile::ComputeChecksum(kPlus, b) != stored) return "checksum";
  QByteArray padded = name;
  padded.resize(8, '\0');
  if (file.mid(60, 8) != padded) return "name " + file.mid(60, 8);
  const std::uint8_t* planes = b + kPlus.pictureOffset();
  for (int y = 0; y < calcfile::kScreenHeight; ++y)
    for (int x = 0; x < calcfile::kScreenWidth; ++x) {
      int set = 0;
      for (int k = 0; k < calcfile::kPlaneCount; ++k)
        if (planes[768 * k + y * 12 + x / 8] & (0x80 >> (x % 8))) ++set;
      if (set != Form1->Levels[y][x]) return QStringLiteral("pixel (%1, %2)").arg(x).arg(y);
    }
  return {};
}

}  // namespace

class SavePlusTest : public QObject {
  Q_OBJECT

 private slots:
  // Each test starts from the tool just started (the dialog's first filter),
  // with the picture opened, the name "PIC" and the time ending of 10 seconds.
  void init() {
    opentest::StartTool();
    QVERIFY(ShowPicture());
    Form1->Edit1->SetText(QStringLiteral("PIC"));
    Form1->RB1->SetChecked(true);
    Form1->Time->SetPosition(10);
    vcl::testing::ClearMessages();
    vcl::testing::ClearFileDialogs();
  }
  void cleanup() { opentest::StopTool(); }

  void theDialogOffersBothFiltersTheTi83First() {
    vcl::testing::SetNextFileCancel();
    Form1->Save1->Click();
    QCOMPARE(vcl::testing::FileDialogs().size(), 1u);
    QCOMPARE(vcl::testing::FileDialogs()[0].filter,
             QStringLiteral("Ti83 program files|*.83p|"
                            "TI-83 Plus/TI-84 Plus program files (*.8xp)|*.8xp"));
    QCOMPARE(vcl::testing::FileDialogs()[0].defaultExt, QStringLiteral("83p"));
  }

  // The real dialog: the filter chosen in its list, the name typed.
  void theFilterOrTheTypedExtensionPicksTheCalculator_data() {
    QTest::addColumn<int>("filter");  // row of the type list, 0 the first
    QTest::addColumn<QString>("typed");
    QTest::addColumn<QString>("written");
    QTest::addColumn<bool>("plus");
    QTest::newRow("first filter") << 0 << "ti"
                                  << "ti.83p" << false;
    QTest::newRow("second filter") << 1 << "plus"
                                   << "plus.8xp" << true;
    QTest::newRow("first filter, .8xp typed") << 0 << "typed.8xp"
                                              << "typed.8xp" << true;
    QTest::newRow("second filter, .83p typed") << 1 << "back.83p"
                                               << "back.83p" << false;
  }
  void theFilterOrTheTypedExtensionPicksTheCalculator() {
    QFETCH(int, filter);
    QFETCH(QString, typed);
    QFETCH(QString, written);
    QFETCH(bool, plus);
    const QString dir = NewDir();
    QStringList offered;
    QString shownFirst;
    vcl::testing::InterceptFileDialogs(false);
    ModalDriver driver([&](QWidget* modal) {
      auto* dialog = qobject_cast<QFileDialog*>(modal);
      if (dialog == nullptr) {
        modal->close();
        return;
      }
      offered = dialog->nameFilters();
      shownFirst = dialog->selectedNameFilter();
      dialog->setDirectory(dir);
      auto* types = dialog->findChild<QComboBox*>(QStringLiteral("fileTypeCombo"));
      // As the user picks a type: the arrow keys on the type list.
      for (int row = 0; types != nullptr && row < filter; ++row)
        QTest::keyClick(types, Qt::Key_Down);
      auto* edit = dialog->findChild<QLineEdit*>(QStringLiteral("fileNameEdit"));
      if (edit != nullptr) edit->setText(typed);
      static_cast<QDialog*>(dialog)->accept();    // as the Save button does
      if (dialog->isVisible()) dialog->reject();  // a refused name must not hang the test
    });
    Form1->Save1->Click();
    vcl::testing::InterceptFileDialogs(true);
    QVERIFY(driver.ran());
    QCOMPARE(offered, (QStringList{QStringLiteral("Ti83 program files (*.83p)"),
                                   QStringLiteral("TI-83 Plus/TI-84 Plus program files (*.8xp)")}));
    QCOMPARE(shownFirst, offered.value(0));
    QCOMPARE(Form1->SaveDialog->FilterIndex(), filter + 1);  // shown first next time
    QVERIFY(Messages().empty());
    QCOMPARE(Entries(dir), QStringList{written});
    const QByteArray file = ReadFile(dir + "/" + written);
    if (plus) {
      const QString wrong = CheckPlusFile(file, "PIC");
      QVERIFY2(wrong.isEmpty(), qPrintable(wrong));
    } else {
      const QString wrong = CheckProgramFile(file, {&Form1->Levels, "PIC"});
      QVERIFY2(wrong.isEmpty(), qPrintable(wrong));
    }
  }

  // Each calculator's template is patched in place: a key ending saved for
  // one leaves the other's ending alone, and the planes are the same for
  // both within one second.
  void theTemplatesKeepTheirOwnEndings() {
    const QString dir = NewDir();
    vcl::testing::SetNextFileName(dir + "/ten.83p");  // 10 s into the TI-83 template
    Form1->Save1->Click();
    Form1->Time->SetPosition(60);
    vcl::testing::SetNextFileName(dir + "/a.8xp");
    Form1->Save1->Click();
    Form1->RB2->SetChecked(true);
    Form1->RBP1->SetChecked(true);
    vcl::testing::SetNextFileName(dir + "/b.83p");
    Form1->Save1->Click();
    vcl::testing::SetNextFileName(dir + "/c.8xp");
    Form1->Save1->Click();
    QVERIFY(Messages().empty());
    const QByteArray a = ReadFile(dir + "/a.8xp"), c = ReadFile(dir + "/c.8xp");
    QCOMPARE(a.mid(int(kPlus.endingFlagOffset), 4), QByteArray("\x01\xB0\x04\x00", 4));
    QCOMPARE(c.mid(int(kPlus.endingFlagOffset), 4), QByteArray("\x00\xB0\x04\x01", 4));
    // The TI-83 template still holds the 10 s of its own earlier save.
    QCOMPARE(ReadFile(dir + "/b.83p").mid(6555, 6), QByteArray("000C81"));
    QVERIFY2(CheckPlusFile(c, "PIC").isEmpty(), qPrintable(CheckPlusFile(c, "PIC")));
  }
};

int main(int argc, char** argv) {
  SavePlusTest tests;
  return opentest::RunTests(argc, argv, &tests);
}

#include "save_plus_test.moc"
