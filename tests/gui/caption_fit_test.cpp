// Every caption of the three windows is drawn inside its control's designed
// box, whatever fonts the machine has: the text's line box (its advance, or
// its ink where wider, by ascent plus descent) lies inside the part of the
// control where the caption is drawn. CTest runs this with the default font
// set and again with DejaVu alone (FONTCONFIG_FILE).
#include <QAbstractButton>
#include <QCheckBox>
#include <QFontInfo>
#include <QFontMetricsF>
#include <QLabel>
#include <QPushButton>
#include <QRadioButton>
#include <QStyle>
#include <QStyleOptionButton>
#include <cmath>

#include "about/form3.h"
#include "gui_support.h"
#include "options/form2.h"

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
  void cleanup() { sandbox_.reset(); }

  void everyCaptionFitsItsControl() {
    RunTool([] {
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
    });
  }

 private:
  std::unique_ptr<guitest::Sandbox> sandbox_;
};

QUORVANE_GUI_TEST_MAIN(CaptionFitTest)

#include "caption_fit_test.moc"
