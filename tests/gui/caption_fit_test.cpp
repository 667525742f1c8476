// Every caption of the three windows is drawn inside its control's designed
// box, whatever fonts the machine has and in every language of the tool:
// the text's line box (its advance, or its ink where wider, by ascent plus
// descent) lies inside the part of the control where the caption is drawn.
// CTest runs this with the default font set and again with DejaVu alone
// (FONTCONFIG_FILE).
#include <QAbstractButton>
#include <QCheckBox>
#include <QFontInfo>
#include <QFontMetricsF>
#include <QLabel>
#include <QPushButton>
#include <QRadioButton>
#include <QStyle>
#include <QStyleOptionButton>
#include <QTextBrowser>
#include <cmath>

#include "about/form3.h"
#include "gui_support.h"
#include "link/send.h"
#include "options/form2.h"
#include "vcl/helpviewer.h"
#include "vcl/translate.h"

using namespace vcl;
using guitest::RunTool;

namespace {

// Where the caption is drawn: a label's whole box; beside the indicator of
// a check box or radio button; inside a push button's frame.
QRect TextArea(const QWidget* w) {
  QStyleOptionButton option;
  option.initFrom(w);
  if (qobject_cast<const QCheckBox*>(w) != nullptr)
    return w->style()->subElementRect(QStyle::SE_CheckBoxContents, &option, w) & w->rect();
  if (qobject_cast<const QRadioButton*>(w) != nullptr)
    return w->style()->subElementRect(QStyle::SE_RadioButtonContents, &option, w) & w->rect();
  if (qobject_cast<const QPushButton*>(w) != nullptr) return w->rect().adjusted(2, 2, -2, -2);
  return w->rect();
}

QString TextOf(const QWidget* w) {
  if (auto* label = qobject_cast<const QLabel*>(w)) return label->text();
  if (auto* button = qobject_cast<const QAbstractButton*>(w)) return button->text();
  return {};
}

// Checks every captioned control of a window; returns how many it checked.
int CheckWindow(TForm* form) {
  int checked = 0;
  for (int i = 0; i < form->ComponentCount(); ++i) {
    auto* control = dynamic_cast<TControl*>(form->Components(i));
    if (control == nullptr || control->Widget() == nullptr) continue;
    QWidget* w = control->Widget();
    const QString text = TextOf(w);
    if (text.isEmpty()) continue;
    ++checked;
    const QFontMetricsF metrics(w->font());
    const QRectF ink = metrics.boundingRect(text);
    const qreal width =
        std::max(metrics.horizontalAdvance(text), ink.right()) - std::min(0.0, ink.left());
    const qreal height = metrics.ascent() + metrics.descent();
    const QRect area = TextArea(w);
    const QString what =
        QStringLiteral("%1 \"%2\" in %3 (%4x%5 for the text): %6 x %7 in %8 %9px stretch %10")
            .arg(control->Name(), text, form->Name())
            .arg(area.width())
            .arg(area.height())
            .arg(width, 0, 'f', 1)
            .arg(height, 0, 'f', 1)
            .arg(QFontInfo(w->font()).family())
            .arg(w->font().pixelSize())
            .arg(w->font().stretch());
    if (std::ceil(width) > area.width() || std::ceil(height) > area.height())
      QTest::qFail(qPrintable(QStringLiteral("does not fit: ") + what), __FILE__, __LINE__);
    // Fitted, not shrunk out of sight.
    const int designed = std::abs(control->Font().Height);
    if (w->font().pixelSize() * 10 < designed * 6)
      QTest::qFail(qPrintable(QStringLiteral("shrunk too far: ") + what), __FILE__, __LINE__);
  }
  return checked;
}

}  // namespace

class CaptionFitTest : public QObject {
  Q_OBJECT

 private slots:
  void init() { sandbox_ = guitest::ToolSandbox(guitest::FirstRun::NotYet); }
  void cleanup() {
    qunsetenv("LANGUAGE");
    sandbox_.reset();
  }

  void everyCaptionFitsItsControl_data() {
    QTest::addColumn<QString>("language");
    // The main window's first label, the core's message for a name the
    // calculator would not take, and the help's first heading, as the
    // catalog has them.
    QTest::addColumn<QString>("black");
    QTest::addColumn<QString>("invalidName");
    QTest::addColumn<QString>("contents");
    struct Row {
      const char *language, *black, *invalidName, *contents;
    };
    for (const Row& row : {Row{"en", "Black", "Invalid name", "Contents"},
                           Row{"fr", "Noir", "Nom incorrect", "Sommaire"},
                           Row{"de", "Schwarz", "Ungültiger Name", "Inhalt"},
                           Row{"nl", "Zwart", "Ongeldige naam", "Inhoud"},
                           Row{"es", "Negro", "Nombre no válido", "Índice"}})
      QTest::newRow(row.language) << QString::fromUtf8(row.language) << QString::fromUtf8(row.black)
                                  << QString::fromUtf8(row.invalidName)
                                  << QString::fromUtf8(row.contents);
  }

  void everyCaptionFitsItsControl() {
    QFETCH(QString, language);
    QFETCH(QString, black);
    QFETCH(QString, invalidName);
    QFETCH(QString, contents);
    // The built catalog among the sandbox's data files; the language as the
    // user's environment names it.
    QDir(sandbox_->Path()).mkpath(QStringLiteral("locale"));
    const QString catalog = QStringLiteral(QUORVANE_DATA_DIR "/locale/%1.mo").arg(language);
    QVERIFY(QFile::copy(QStringLiteral(QUORVANE_DATA_DIR "/help.HLP"), sandbox_->File("help.HLP")));
    if (language != QLatin1String("en"))
      QVERIFY(QFile::copy(catalog, sandbox_->File(QStringLiteral("locale/%1.mo").arg(language))));
    qputenv("LANGUAGE", QStringLiteral("%1_XX.UTF-8:%1").arg(language).toLocal8Bit());
    RunTool([&] {
      QCOMPARE(vcl::CurrentLanguage(), language);
      QCOMPARE(Form1->Label1->Caption(), black);
      // Form1: 13 labels, 4 radio buttons, Default and Dithered (Panel1 has
      // no caption).
      QCOMPARE(CheckWindow(Form1), 19);
      QCOMPARE(CheckWindow(Form2), 2);
      QCOMPARE(CheckWindow(Form3), 2);
      // A caption changed at run time is fitted afresh.
      for (int seconds : {0, 1, 60}) {
        Form1->Time->SetPosition(seconds);
        CheckWindow(Form1);
      }
      // A message of the core reaches the user in the language.
      vcl::testing::ClearMessages();
      Form1->Edit1->SetText(QStringLiteral("9A"));
      Form1->Edit1Exit(nullptr);
      QCOMPARE(vcl::testing::Messages().size(), std::size_t(1));
      QCOMPARE(vcl::testing::Messages().front().text, invalidName);
      // The help, in the language too.
      Form1->Instuctions1->Click();
      QVERIFY(vcl::HelpViewer() != nullptr);
      QVERIFY2(vcl::HelpViewer()->toPlainText().contains(QStringLiteral("\n") + contents + "\n"),
               qPrintable(vcl::HelpViewer()->toPlainText().left(400)));
    });
    qunsetenv("LANGUAGE");
  }

  // The send's outcomes reach the user filled in English: each is told in
  // the language as the catalog's template it fills, its values translated
  // too.
  void sendOutcomesInTheLanguage() {
    QDir(sandbox_->Path()).mkpath(QStringLiteral("locale"));
    QVERIFY(QFile::copy(QStringLiteral(QUORVANE_DATA_DIR "/locale/de.mo"),
                        sandbox_->File(QStringLiteral("locale/de.mo"))));
    QCOMPARE(vcl::UseLanguage({QStringLiteral("de")}), QStringLiteral("de"));
    QCOMPARE(
        vcl::TrFilled(calclink::NoCableReport(false).message),
        QStringLiteral("Kein Verbindungskabel gefunden. Schließe den Taschenrechner mit seinem "
                       "USB-Kabel oder einem SilverLink-Kabel an, schalte ihn ein und "
                       "versuche es noch einmal."));
    QCOMPARE(vcl::TrFilled(std::string("CAT is on the TI-83. To run it, type Send(9prgmCAT at the "
                                       "home screen and press ENTER.")),
             QStringLiteral("CAT ist auf dem TI-83. Zum Starten gib im Hauptbildschirm "
                            "Send(9prgmCAT ein und drücke ENTER."));
    QCOMPARE(
        vcl::TrFilled(std::string("The SilverLink USB cable (port 1) is not connected. Plug it "
                                  "in, connect the calculator, turn it on, and try again.")),
        QStringLiteral("Das SilverLink-USB-Kabel (Port 1) ist nicht angeschlossen. Stecke es "
                       "ein, schließe den Taschenrechner an, schalte ihn ein und versuche es "
                       "noch einmal."));
    // Straight from the senders' table: the template translated, then filled.
    QCOMPARE(vcl::Tr(sending::AsMessage(calclink::NoCableReport(false).said)),
             vcl::TrFilled(calclink::NoCableReport(false).message));
    QCOMPARE(vcl::Tr(sending::AsMessage(
                 {sending::MessageId::Sent,
                  {{"name", "CAT"}, {"models", "TI-83"}, {"runKeys", "Send(9prgmCAT"}}})),
             QStringLiteral("CAT ist auf dem TI-83. Zum Starten gib im Hauptbildschirm "
                            "Send(9prgmCAT ein und drücke ENTER."));
    QCOMPARE(vcl::Tr(sending::AsMessage({sending::MessageId::WrongCalculator,
                                         {{"models", "TI-83"},
                                          {"cableModels", "TI-83 Plus/TI-84 Plus"},
                                          {"cableExtension", "8xp"}}})),
             QStringLiteral("Dieses Programm ist für den TI-83, aber am Kabel hängt ein "
                            "TI-83 Plus/TI-84 Plus. Erstelle stattdessen eine .8xp-Datei dafür."));
    QCOMPARE(vcl::TrFilled(std::string("not in any catalog")),
             QStringLiteral("not in any catalog"));
    // A program's name stays a name, even one the catalog has as a word.
    QVERIFY(QFile::copy(QStringLiteral(QUORVANE_DATA_DIR "/locale/es.mo"),
                        sandbox_->File(QStringLiteral("locale/es.mo"))));
    QCOMPARE(vcl::UseLanguage({QStringLiteral("es")}), QStringLiteral("es"));
    QCOMPARE(vcl::TrFilled(std::string("OK is on the TI-83. To run it, type Send(9prgmOK at the "
                                       "home screen and press ENTER.")),
             QStringLiteral("OK está en la TI-83. Para ejecutarlo, escribe Send(9prgmOK en la "
                            "pantalla principal y pulsa ENTER."));
    QCOMPARE(vcl::UseLanguage({QStringLiteral("en")}), QStringLiteral("en"));
  }

  // The languages asked for, as gettext reads the environment.
  void preferredLanguagesFollowTheEnvironment() {
    qputenv("LANGUAGE", "nl_BE:fr");
    qputenv("LC_ALL", "");
    qputenv("LANG", "de_DE.UTF-8");
    QCOMPARE(vcl::PreferredLanguages(), QStringList({"nl_BE", "nl", "fr", "de_DE", "de"}));
    qunsetenv("LANGUAGE");
    qputenv("LC_MESSAGES", "es_ES.UTF-8@euro");
    QCOMPARE(vcl::PreferredLanguages(), QStringList({"es_ES", "es"}));
    qunsetenv("LC_MESSAGES");
    qputenv("LANG", "C.UTF-8");
    QCOMPARE(vcl::PreferredLanguages(), QStringList());
    qunsetenv("LANG");
    qunsetenv("LC_ALL");
  }

 private:
  std::unique_ptr<guitest::Sandbox> sandbox_;
};

QUORVANE_GUI_TEST_MAIN(CaptionFitTest)

#include "caption_fit_test.moc"
