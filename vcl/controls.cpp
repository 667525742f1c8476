#include "vcl/controls.h"

#include <QApplication>
#include <QButtonGroup>
#include <QCheckBox>
#include <QFocusEvent>
#include <QLabel>
#include <QLineEdit>
#include <QMouseEvent>
#include <QPainter>
#include <QPushButton>
#include <QRadioButton>
#include <QSlider>
#include <QTimer>
#include <QValidator>

#include "vcl/captionfit.h"
#include "vcl/forms.h"
#include "vcl/internal.h"

namespace vcl {

namespace {

// Runs a control's event through the application's exception report.
void Fire(const TNotifyEvent& event, TObject* sender) {
  if (event) Dispatch([&] { event(sender); });
}

// Key previews of the form (KeyPreview): true when the form swallowed the key.
bool PreviewKey(TControl* control, QKeyEvent* e) {
  TForm* form = control->Form();
  if (form == nullptr || !form->KeyPreview()) return false;
  WORD key = detail::VirtualKey(e);
  if (form->OnKeyDown && key != 0) {
    Dispatch([&] { form->OnKeyDown(form, key, detail::ShiftState(e->modifiers())); });
    if (key == 0) return true;
  }
  QChar ch;
  if (form->OnKeyPress && detail::CharacterKey(e, ch)) {
    Dispatch([&] { form->OnKeyPress(form, ch); });
    if (ch.isNull()) return true;
  }
  return false;
}

// Focus changes that are not a move between the controls of one window.
bool WindowLevelReason(Qt::FocusReason reason) {
  return reason == Qt::ActiveWindowFocusReason || reason == Qt::PopupFocusReason ||
         reason == Qt::MenuBarFocusReason;
}

// Tracks whether a focus-in is a real enter: not the window getting active
// again with the focus where it was.
class EnterTracker {
 public:
  bool In(Qt::FocusReason reason) {
    const bool back = reason == Qt::ActiveWindowFocusReason && hadFocus_;
    hadFocus_ = false;
    return !back;
  }
  void Out(Qt::FocusReason reason) { hadFocus_ = WindowLevelReason(reason); }

 private:
  bool hadFocus_ = false;
};

class LabelWidget : public QLabel {
 public:
  explicit LabelWidget(TLabel* owner) : owner_(owner) {}

 protected:
  void mouseReleaseEvent(QMouseEvent* e) override {
    QLabel::mouseReleaseEvent(e);
    if (e->button() == Qt::LeftButton && rect().contains(e->position().toPoint()))
      Fire(owner_->OnClick, owner_);
  }

 private:
  TLabel* owner_;
};

class UpperCaseValidator : public QValidator {
 public:
  using QValidator::QValidator;
  State validate(QString& input, int&) const override {
    input = input.toUpper();
    return Acceptable;
  }
};

class EditWidget : public QLineEdit {
 public:
  explicit EditWidget(TEdit* owner) : owner_(owner) {}

 protected:
  void focusInEvent(QFocusEvent* e) override {
    QLineEdit::focusInEvent(e);
    if (enter_.In(e->reason())) Fire(owner_->OnEnter, owner_);
  }
  void focusOutEvent(QFocusEvent* e) override {
    QLineEdit::focusOutEvent(e);
    enter_.Out(e->reason());
    if (WindowLevelReason(e->reason())) return;
    // Delivered once the focus change is complete, and only when the focus
    // went to another control of the same window.
    QTimer::singleShot(0, this, [this] {
      QWidget* now = QApplication::focusWidget();
      if (now == nullptr || now == this || now->window() != window() || !window()->isVisible())
        return;
      Fire(owner_->OnExit, owner_);
    });
  }
  void keyPressEvent(QKeyEvent* e) override {
    if (PreviewKey(owner_, e)) return;
    QLineEdit::keyPressEvent(e);
    e->accept();
  }

 private:
  TEdit* owner_;
  EnterTracker enter_;
};

// Raises OnChange for a user action that left the position as it was (at an
// end of the bar); changes themselves raise it through valueChanged.
class SliderWidget : public QSlider {
 public:
  explicit SliderWidget(TTrackBar* owner) : QSlider(Qt::Horizontal), owner_(owner) {
    connect(this, &QAbstractSlider::actionTriggered, this, [this] { acted_ = true; });
    connect(this, &QAbstractSlider::valueChanged, this, [this] {
      changed_ = true;
      Fire(owner_->OnChange, owner_);
    });
  }

 protected:
  template <class F>
  void Track(F&& base) {
    acted_ = changed_ = false;
    base();
    if (acted_ && !changed_) Fire(owner_->OnChange, owner_);
    acted_ = changed_ = false;
  }
  void mousePressEvent(QMouseEvent* e) override {
    Track([&] { QSlider::mousePressEvent(e); });
  }
  void mouseMoveEvent(QMouseEvent* e) override {
    Track([&] { QSlider::mouseMoveEvent(e); });
  }
  void mouseReleaseEvent(QMouseEvent* e) override {
    Track([&] { QSlider::mouseReleaseEvent(e); });
  }
  void wheelEvent(QWheelEvent* e) override {
    Track([&] { QSlider::wheelEvent(e); });
  }
  void keyPressEvent(QKeyEvent* e) override {
    if (PreviewKey(owner_, e)) return;
    Track([&] { QSlider::keyPressEvent(e); });
    e->accept();
  }

 private:
  TTrackBar* owner_;
  bool acted_ = false;
  bool changed_ = false;
};

class RadioWidget : public QRadioButton {
 public:
  explicit RadioWidget(TRadioButton* owner) : owner_(owner) {}

 protected:
  void keyPressEvent(QKeyEvent* e) override {
    if (PreviewKey(owner_, e)) return;
    QRadioButton::keyPressEvent(e);
    e->accept();
  }

 private:
  TRadioButton* owner_;
};

class CheckWidget : public QCheckBox {
 public:
  explicit CheckWidget(TCheckBox* owner) : owner_(owner) {}

 protected:
  void focusInEvent(QFocusEvent* e) override {
    QCheckBox::focusInEvent(e);
    if (enter_.In(e->reason())) Fire(owner_->OnEnter, owner_);
  }
  void focusOutEvent(QFocusEvent* e) override {
    QCheckBox::focusOutEvent(e);
    enter_.Out(e->reason());
  }
  void keyPressEvent(QKeyEvent* e) override {
    if (PreviewKey(owner_, e)) return;
    switch (e->key()) {
      case Qt::Key_Left:
      case Qt::Key_Up:
        focusNextPrevChild(false);
        return;
      case Qt::Key_Right:
      case Qt::Key_Down:
        focusNextPrevChild(true);
        return;
      default:
        break;
    }
    WORD key = detail::VirtualKey(e);
    if (owner_->OnKeyDown && key != 0) {
      Dispatch([&] { owner_->OnKeyDown(owner_, key, detail::ShiftState(e->modifiers())); });
      if (key == 0) return;
    }
    QCheckBox::keyPressEvent(e);
    e->accept();
  }

 private:
  TCheckBox* owner_;
  EnterTracker enter_;
};

class ButtonWidget : public QPushButton {
 public:
  explicit ButtonWidget(TButton* owner) : owner_(owner) { setAutoDefault(false); }

 protected:
  void keyPressEvent(QKeyEvent* e) override {
    if (PreviewKey(owner_, e)) return;
    QPushButton::keyPressEvent(e);
    e->accept();
  }

 private:
  TButton* owner_;
};

void DrawRaisedFrame(QPainter& p, const QRect& r, bool raised) {
  const QColor light = ToQColor(clBtnHighlight), dark = ToQColor(clBtnShadow);
  p.setPen(raised ? light : dark);
  p.drawLine(r.left(), r.top(), r.right(), r.top());
  p.drawLine(r.left(), r.top(), r.left(), r.bottom());
  p.setPen(raised ? dark : light);
  p.drawLine(r.left(), r.bottom(), r.right(), r.bottom());
  p.drawLine(r.right(), r.top(), r.right(), r.bottom());
}

}  // namespace

// Widgets that need the control's own settings to paint.
class PanelWidget : public QWidget {
 public:
  explicit PanelWidget(TPanel* owner) : owner_(owner) { setAutoFillBackground(true); }

 protected:
  void paintEvent(QPaintEvent*) override {
    QPainter p(this);
    if (owner_->bevelOuter_ != bvNone) DrawRaisedFrame(p, rect(), owner_->bevelOuter_ == bvRaised);
    if (!owner_->caption_.isEmpty()) {
      p.setPen(ToQColor(owner_->Font().Color));
      p.drawText(rect(), Qt::AlignCenter, owner_->caption_);
    }
  }

 private:
  TPanel* owner_;
};

class BevelWidget : public QWidget {
 public:
  explicit BevelWidget(TBevel* owner) : owner_(owner) {
    setAttribute(Qt::WA_TransparentForMouseEvents);
  }

 protected:
  void paintEvent(QPaintEvent*) override {
    QPainter p(this);
    const bool raised = owner_->style_ == bsRaised;
    const QColor first = ToQColor(raised ? clBtnHighlight : clBtnShadow);
    const QColor second = ToQColor(raised ? clBtnShadow : clBtnHighlight);
    const QRect r = rect();
    switch (owner_->shape_) {
      case bsBottomLine:
        p.setPen(first);
        p.drawLine(r.left(), r.bottom() - 1, r.right(), r.bottom() - 1);
        p.setPen(second);
        p.drawLine(r.left(), r.bottom(), r.right(), r.bottom());
        break;
      case bsTopLine:
        p.setPen(first);
        p.drawLine(r.left(), r.top(), r.right(), r.top());
        p.setPen(second);
        p.drawLine(r.left(), r.top() + 1, r.right(), r.top() + 1);
        break;
      case bsLeftLine:
        p.setPen(first);
        p.drawLine(r.left(), r.top(), r.left(), r.bottom());
        p.setPen(second);
        p.drawLine(r.left() + 1, r.top(), r.left() + 1, r.bottom());
        break;
      case bsRightLine:
        p.setPen(first);
        p.drawLine(r.right() - 1, r.top(), r.right() - 1, r.bottom());
        p.setPen(second);
        p.drawLine(r.right(), r.top(), r.right(), r.bottom());
        break;
      case bsBox:
      case bsFrame:
        DrawRaisedFrame(p, r, raised);
        break;
    }
  }

 private:
  TBevel* owner_;
};

namespace {

class ShapeWidget : public QWidget {
 public:
  explicit ShapeWidget(TShape* owner) : owner_(owner) {}

 protected:
  void paintEvent(QPaintEvent*) override {
    QImage image(size(), QImage::Format_ARGB32_Premultiplied);
    image.fill(Qt::transparent);
    TCanvas canvas(&image);
    canvas.Pen = owner_->Pen;
    canvas.Brush = owner_->Brush;
    canvas.Rectangle(0, 0, width(), height());
    QPainter(this).drawImage(0, 0, image);
  }

 private:
  TShape* owner_;
};

class ImageWidget : public QWidget {
 public:
  explicit ImageWidget(TImage* owner) : owner_(owner) {}

 protected:
  void paintEvent(QPaintEvent*) override {
    const TBitmap* bitmap = owner_->Picture()->Bitmap();
    if (bitmap->Empty()) return;
    if (!owner_->Stretch()) {
      QPainter(this).drawImage(0, 0, bitmap->Image());
      return;
    }
    QImage shown(size(), QImage::Format_RGB32);
    TCanvas canvas(&shown);
    canvas.StretchDraw(Rect(0, 0, width(), height()), bitmap);
    QPainter(this).drawImage(0, 0, shown);
  }
  void mouseReleaseEvent(QMouseEvent* e) override {
    QWidget::mouseReleaseEvent(e);
    if (e->button() == Qt::LeftButton && rect().contains(e->position().toPoint()))
      Fire(owner_->OnClick, owner_);
  }

 private:
  TImage* owner_;
};

}  // namespace

// ---- TControl --------------------------------------------------------------------

TControl::TControl(TComponent* owner, QWidget* widget, QWidget* parent)
    : TComponent(owner), widget_(widget) {
  widget->setParent(parent);
  if (TForm* form = Form()) {
    font_ = form->Font();
    widget->setFont(ToQFont(font_));
  }
  widget->show();
}

TControl::~TControl() {
  delete widget_.data();
}

int TControl::Left() const {
  return widget_ ? widget_->x() : 0;
}
int TControl::Top() const {
  return widget_ ? widget_->y() : 0;
}
int TControl::Width() const {
  return widget_ ? widget_->width() : 0;
}
int TControl::Height() const {
  return widget_ ? widget_->height() : 0;
}
void TControl::SetLeft(int left) {
  SetBounds(left, Top(), Width(), Height());
}
void TControl::SetTop(int top) {
  SetBounds(Left(), top, Width(), Height());
}
void TControl::SetWidth(int width) {
  SetBounds(Left(), Top(), width, Height());
}
void TControl::SetHeight(int height) {
  SetBounds(Left(), Top(), Width(), height);
}
void TControl::SetBounds(int left, int top, int width, int height) {
  if (!widget_) return;
  widget_->setGeometry(left, top, width, height);
  FitCaption();
}

void TControl::FitCaption() {
  if (widget_) detail::FitCaption(widget_, ToQFont(font_));
}

void TControl::SetVisible(bool visible) {
  visible_ = visible;
  if (widget_) widget_->setVisible(visible);
}

bool TControl::Enabled() const {
  return widget_ && !widget_->testAttribute(Qt::WA_ForceDisabled);
}
void TControl::SetEnabled(bool enabled) {
  if (widget_) widget_->setEnabled(enabled);
}

void TControl::SetFont(const TFont& font) {
  font_ = font;
  if (!widget_) return;
  widget_->setFont(ToQFont(font));
  FitCaption();
  QPalette pal = widget_->palette();
  const QColor text = ToQColor(font.Color);
  for (QPalette::ColorRole role : {QPalette::WindowText, QPalette::ButtonText, QPalette::Text}) {
    pal.setColor(QPalette::Active, role, text);
    pal.setColor(QPalette::Inactive, role, text);
  }
  widget_->setPalette(pal);
}

void TControl::SetColor(TColor color) {
  color_ = color;
  if (!widget_) return;
  QPalette pal = widget_->palette();
  pal.setColor(QPalette::Window, ToQColor(color));
  widget_->setPalette(pal);
}

void TControl::SetCursor(TCursor cursor) {
  cursor_ = cursor;
  if (!widget_) return;
  if (cursor == crDefault)
    widget_->unsetCursor();
  else
    widget_->setCursor(detail::ToQtCursor(cursor));
}

void TControl::Repaint() {
  if (widget_) widget_->repaint();
}
void TControl::Invalidate() {
  if (widget_) widget_->update();
}
void TControl::SetFocus() {
  if (widget_) widget_->setFocus(Qt::OtherFocusReason);
}
bool TControl::Focused() const {
  return widget_ && widget_->hasFocus();
}

TForm* TControl::Form() const {
  return dynamic_cast<TForm*>(Owner());
}

// ---- TLabel ----------------------------------------------------------------------

TLabel::TLabel(TComponent* owner, QWidget* parent)
    : TControl(owner, new LabelWidget(this), parent), label_(static_cast<QLabel*>(Widget())) {
  label_->setTextFormat(Qt::PlainText);
  // Centred in the box's height: the designed heights hold the designed
  // font's line with its leading, so a font with a shorter line keeps its
  // glyphs where the designed font has them instead of rising to the top edge
  // (where the box may overlap the control above).
  label_->setAlignment(Qt::AlignLeft | Qt::AlignVCenter);
  label_->setWordWrap(false);
  label_->setMargin(0);
  label_->setIndent(0);
  SetTransparent(false);
}

QString TLabel::Caption() const {
  return label_->text();
}
void TLabel::SetCaption(const QString& caption) {
  label_->setText(caption);
  FitCaption();
}

void TLabel::SetTransparent(bool transparent) {
  transparent_ = transparent;
  label_->setAutoFillBackground(!transparent);
  TControl::SetColor(Color());
}

void TLabel::SetColor(TColor color) {
  TControl::SetColor(color);
}
void TLabel::SetFont(const TFont& font) {
  TControl::SetFont(font);
}

// ---- TEdit -----------------------------------------------------------------------

TEdit::TEdit(TComponent* owner, QWidget* parent)
    : TControl(owner, new EditWidget(this), parent), edit_(static_cast<QLineEdit*>(Widget())) {
  QObject::connect(edit_, &QLineEdit::textChanged, edit_, [this] { Fire(OnChange, this); });
}

QString TEdit::Text() const {
  return edit_->text();
}
void TEdit::SetText(const QString& text) {
  edit_->setText(charCase_ == ecUpperCase   ? text.toUpper()
                 : charCase_ == ecLowerCase ? text.toLower()
                                            : text);
}
int TEdit::MaxLength() const {
  return edit_->maxLength() == 32767 ? 0 : edit_->maxLength();
}
void TEdit::SetMaxLength(int length) {
  edit_->setMaxLength(length > 0 ? length : 32767);
}

void TEdit::SetCharCase(TEditCharCase charCase) {
  charCase_ = charCase;
  delete edit_->validator();
  edit_->setValidator(charCase == ecUpperCase ? new UpperCaseValidator(edit_) : nullptr);
  if (charCase == ecUpperCase) SetText(edit_->text());
}

void TEdit::SelectAll() {
  edit_->selectAll();
}

// ---- TTrackBar -------------------------------------------------------------------

TTrackBar::TTrackBar(TComponent* owner, QWidget* parent)
    : TControl(owner, new SliderWidget(this), parent), slider_(static_cast<QSlider*>(Widget())) {
  slider_->setRange(0, 10);
  slider_->setPageStep(2);
  slider_->setSingleStep(1);
  slider_->setFocusPolicy(Qt::StrongFocus);
  ApplyTicks();
}

int TTrackBar::Min() const {
  return slider_->minimum();
}
int TTrackBar::Max() const {
  return slider_->maximum();
}
int TTrackBar::Position() const {
  return slider_->value();
}
void TTrackBar::SetMin(int min) {
  slider_->setMinimum(min);
}
void TTrackBar::SetMax(int max) {
  slider_->setMaximum(max);
}
void TTrackBar::SetPosition(int position) {
  slider_->setValue(std::clamp(position, Min(), Max()));
}
int TTrackBar::PageSize() const {
  return slider_->pageStep();
}
void TTrackBar::SetPageSize(int size) {
  slider_->setPageStep(size);
}
int TTrackBar::LineSize() const {
  return slider_->singleStep();
}
void TTrackBar::SetLineSize(int size) {
  slider_->setSingleStep(size);
}
void TTrackBar::SetFrequency(int frequency) {
  frequency_ = frequency;
  ApplyTicks();
}
void TTrackBar::SetTickMarks(TTickMark marks) {
  tickMarks_ = marks;
  ApplyTicks();
}
void TTrackBar::SetTickStyle(TTickStyle style) {
  tickStyle_ = style;
  ApplyTicks();
}
TTrackBarOrientation TTrackBar::Orientation() const {
  return slider_->orientation() == Qt::Horizontal ? trHorizontal : trVertical;
}
void TTrackBar::SetOrientation(TTrackBarOrientation orientation) {
  slider_->setOrientation(orientation == trHorizontal ? Qt::Horizontal : Qt::Vertical);
}

void TTrackBar::ApplyTicks() {
  slider_->setTickInterval(frequency_);
  if (tickStyle_ == tsNone)
    slider_->setTickPosition(QSlider::NoTicks);
  else if (tickMarks_ == tmBottomRight)
    slider_->setTickPosition(QSlider::TicksBelow);
  else if (tickMarks_ == tmTopLeft)
    slider_->setTickPosition(QSlider::TicksAbove);
  else
    slider_->setTickPosition(QSlider::TicksBothSides);
}

// ---- TRadioButton ----------------------------------------------------------------

TRadioButton::TRadioButton(TComponent* owner, QWidget* parent)
    : TControl(owner, new RadioWidget(this), parent),
      button_(static_cast<QRadioButton*>(Widget())) {
  // One exclusive group per parent widget. (Qt's auto-exclusive buttons would
  // also take in the buttons of panels inside the parent.)
  QWidget* parentWidget = button_->parentWidget();
  auto* group = parentWidget->findChild<QButtonGroup*>(QStringLiteral("vcl-radio-group"),
                                                       Qt::FindDirectChildrenOnly);
  if (group == nullptr) {
    group = new QButtonGroup(parentWidget);
    group->setObjectName(QStringLiteral("vcl-radio-group"));
    group->setExclusive(true);
  }
  group->addButton(button_);
  QObject::connect(button_, &QAbstractButton::toggled, button_, [this](bool checked) {
    if (checked && !loading_) Fire(OnClick, this);
  });
}

QString TRadioButton::Caption() const {
  return button_->text();
}
void TRadioButton::SetCaption(const QString& caption) {
  button_->setText(caption);
  FitCaption();
}
bool TRadioButton::Checked() const {
  return button_->isChecked();
}
void TRadioButton::SetChecked(bool checked) {
  if (checked) {
    button_->setChecked(true);
    return;
  }
  // A checked button of an exclusive group cannot be unchecked directly.
  QButtonGroup* group = button_->group();
  if (group != nullptr) group->setExclusive(false);
  button_->setChecked(false);
  if (group != nullptr) group->setExclusive(true);
}

// ---- TCheckBox -------------------------------------------------------------------

TCheckBox::TCheckBox(TComponent* owner, QWidget* parent)
    : TControl(owner, new CheckWidget(this), parent), box_(static_cast<QCheckBox*>(Widget())) {
  box_->setFocusPolicy(Qt::StrongFocus);
  QObject::connect(box_, &QAbstractButton::clicked, box_, [this] { Fire(OnClick, this); });
}

QString TCheckBox::Caption() const {
  return box_->text();
}
void TCheckBox::SetCaption(const QString& caption) {
  box_->setText(caption);
  FitCaption();
}
bool TCheckBox::Checked() const {
  return box_->isChecked();
}
void TCheckBox::SetChecked(bool checked) {
  box_->setChecked(checked);
}

// ---- TButton ---------------------------------------------------------------------

TButton::TButton(TComponent* owner, QWidget* parent)
    : TControl(owner, new ButtonWidget(this), parent),
      button_(static_cast<QPushButton*>(Widget())) {
  button_->setFocusPolicy(Qt::StrongFocus);
  QObject::connect(button_, &QAbstractButton::clicked, button_, [this] { Fire(OnClick, this); });
}

QString TButton::Caption() const {
  return button_->text();
}
void TButton::SetCaption(const QString& caption) {
  button_->setText(caption);
  FitCaption();
}
void TButton::Click() {
  Fire(OnClick, this);
}

// ---- TPanel, TBevel, TShape, TImage ----------------------------------------------

TPanel::TPanel(TComponent* owner, QWidget* parent)
    : TControl(owner, new PanelWidget(this), parent) {
  TControl::SetColor(Color());
}
void TPanel::SetBevelOuter(TPanelBevel bevel) {
  bevelOuter_ = bevel;
  Invalidate();
}
void TPanel::SetCaption(const QString& caption) {
  caption_ = caption;
  Invalidate();
}
void TPanel::SetColor(TColor color) {
  TControl::SetColor(color);
}

TBevel::TBevel(TComponent* owner, QWidget* parent)
    : TControl(owner, new BevelWidget(this), parent) {}
void TBevel::SetShape(TBevelShape shape) {
  shape_ = shape;
  Invalidate();
}
void TBevel::SetStyle(TBevelStyle style) {
  style_ = style;
  Invalidate();
}

TShape::TShape(TComponent* owner, QWidget* parent)
    : TControl(owner, new ShapeWidget(this), parent) {}

TImage::TImage(TComponent* owner, QWidget* parent)
    : TControl(owner, new ImageWidget(this), parent) {
  picture_.OnChange = [this] {
    if (autoSize_ && !picture_.Bitmap()->Empty())
      SetBounds(Left(), Top(), picture_.Bitmap()->Width(), picture_.Bitmap()->Height());
    Invalidate();
  };
}
void TImage::SetStretch(bool stretch) {
  stretch_ = stretch;
  Invalidate();
}

}  // namespace vcl
