// The controls of the windows, each on a Qt widget placed at its designed
// client-pixel position and size inside its parent (the form's client area or
// a panel). Widget() gives the Qt widget, for tests and for the layer itself.
#pragma once

#include <QPointer>
#include <QWidget>

#include "vcl/component.h"
#include "vcl/graphics.h"

class QLabel;
class QLineEdit;
class QSlider;
class QRadioButton;
class QCheckBox;
class QPushButton;

namespace vcl {

class TForm;

class TControl : public TComponent {
 public:
  ~TControl() override;

  int Left() const;
  int Top() const;
  int Width() const;
  int Height() const;
  void SetLeft(int left);
  void SetTop(int top);
  void SetWidth(int width);
  void SetHeight(int height);
  void SetBounds(int left, int top, int width, int height);

  bool Visible() const { return visible_; }
  void SetVisible(bool visible);
  bool Enabled() const;
  virtual void SetEnabled(bool enabled);

  const TFont& Font() const { return font_; }
  virtual void SetFont(const TFont& font);
  TColor Color() const { return color_; }
  virtual void SetColor(TColor color);
  TCursor Cursor() const { return cursor_; }
  void SetCursor(TCursor cursor);

  // Paints at once / schedules a paint.
  void Repaint();
  void Invalidate();
  // Gives the keyboard focus to the control.
  void SetFocus();
  bool Focused() const;

  // The form the control lies on (its owner).
  TForm* Form() const;
  QWidget* Widget() const { return widget_; }

 protected:
  // Draws the caption (if the control has one) in the designed font, or in a
  // condensed or smaller cut of it where the designed one would not fit the
  // control's box. Called whenever the caption, the font or the size change.
  void FitCaption();
  // widget: the control's own widget, placed in parent.
  TControl(TComponent* owner, QWidget* widget, QWidget* parent);

 private:
  QPointer<QWidget> widget_;
  TFont font_;
  TColor color_ = clBtnFace;
  TCursor cursor_ = crDefault;
  bool visible_ = true;
};

class TLabel : public TControl {
 public:
  TLabel(TComponent* owner, QWidget* parent);
  QString Caption() const;
  void SetCaption(const QString& caption);
  // A transparent label shows what lies under it around its text; an opaque
  // one fills its rectangle with Color.
  bool Transparent() const { return transparent_; }
  void SetTransparent(bool transparent);
  void SetColor(TColor color) override;
  void SetFont(const TFont& font) override;

  TNotifyEvent OnClick;

 private:
  QLabel* label_;
  bool transparent_ = false;
};

class TEdit : public TControl {
 public:
  TEdit(TComponent* owner, QWidget* parent);
  QString Text() const;
  void SetText(const QString& text);  // upper-cased under ecUpperCase
  int MaxLength() const;              // 0: no limit
  void SetMaxLength(int length);
  TEditCharCase CharCase() const { return charCase_; }
  // ecUpperCase: letters become capitals as they are typed or pasted.
  void SetCharCase(TEditCharCase charCase);
  void SelectAll();
  QLineEdit* LineEdit() const { return edit_; }

  // The focus left the box for another control of the same window (not
  // when the window as a whole loses the focus, nor for a menu). Delivered
  // just after the focus change has completed.
  TNotifyEvent OnExit;
  TNotifyEvent OnEnter;
  TNotifyEvent OnChange;  // the text changed

 private:
  QLineEdit* edit_;
  TEditCharCase charCase_ = ecNormal;
};

class TTrackBar : public TControl {
 public:
  TTrackBar(TComponent* owner, QWidget* parent);
  int Min() const;
  int Max() const;
  int Position() const;
  void SetMin(int min);
  void SetMax(int max);
  // Clamped to Min..Max; raises OnChange when the position changes.
  void SetPosition(int position);
  int PageSize() const;
  void SetPageSize(int size);
  int LineSize() const;
  void SetLineSize(int size);
  int Frequency() const { return frequency_; }
  void SetFrequency(int frequency);
  int ThumbLength() const { return thumbLength_; }
  void SetThumbLength(int length) { thumbLength_ = length; }
  TTickMark TickMarks() const { return tickMarks_; }
  void SetTickMarks(TTickMark marks);
  TTickStyle TickStyle() const { return tickStyle_; }
  void SetTickStyle(TTickStyle style);
  TTrackBarOrientation Orientation() const;
  void SetOrientation(TTrackBarOrientation orientation);
  QSlider* Slider() const { return slider_; }

  // Raised on every scroll notification from the user (drag, click on the
  // channel, arrow and page keys, wheel), also when the position ends up
  // unchanged, and on a program assignment that changes the position.
  TNotifyEvent OnChange;

 private:
  void ApplyTicks();
  QSlider* slider_;
  int frequency_ = 1;
  int thumbLength_ = 20;
  TTickMark tickMarks_ = tmBottomRight;
  TTickStyle tickStyle_ = tsAuto;
};

// Radio buttons with the same parent form one group.
class TRadioButton : public TControl {
 public:
  TRadioButton(TComponent* owner, QWidget* parent);
  QString Caption() const;
  void SetCaption(const QString& caption);
  bool Checked() const;
  // Checking unchecks the other buttons of the group and raises OnClick.
  void SetChecked(bool checked);
  QRadioButton* Button() const { return button_; }

  // Raised when the button becomes checked (a click on an unchecked button,
  // or SetChecked(true)); a click on the checked button raises nothing.
  TNotifyEvent OnClick;

 private:
  friend class TForm;
  QRadioButton* button_;
  bool loading_ = false;
};

class TCheckBox : public TControl {
 public:
  TCheckBox(TComponent* owner, QWidget* parent);
  QString Caption() const;
  void SetCaption(const QString& caption);
  bool Checked() const;
  void SetChecked(bool checked);  // raises no event
  QCheckBox* Box() const { return box_; }

  TNotifyEvent OnClick;  // the user toggled the box
  // The box became the window's focused control (not when the window is
  // merely reactivated with the focus where it was).
  TNotifyEvent OnEnter;
  // A key pressed while the box has the focus. Tab, Backtab and the arrow
  // keys are taken by the window's focus navigation and raise nothing.
  TKeyEvent OnKeyDown;

 private:
  QCheckBox* box_;
};

class TButton : public TControl {
 public:
  TButton(TComponent* owner, QWidget* parent);
  QString Caption() const;
  void SetCaption(const QString& caption);
  void Click();  // as if clicked
  QPushButton* Button() const { return button_; }

  TNotifyEvent OnClick;

 private:
  QPushButton* button_;
};

// A container; its children lie in its client coordinates.
class TPanel : public TControl {
 public:
  TPanel(TComponent* owner, QWidget* parent);
  TPanelBevel BevelOuter() const { return bevelOuter_; }
  void SetBevelOuter(TPanelBevel bevel);
  QString Caption() const { return caption_; }
  void SetCaption(const QString& caption);
  void SetColor(TColor color) override;

 private:
  friend class PanelWidget;
  TPanelBevel bevelOuter_ = bvRaised;
  QString caption_;
};

// A divider line. bsBottomLine: two lines at the bottom; bsLeftLine: two at
// the left; raised: white over (or left of) grey, lowered: the reverse.
class TBevel : public TControl {
 public:
  TBevel(TComponent* owner, QWidget* parent);
  TBevelShape Shape() const { return shape_; }
  void SetShape(TBevelShape shape);
  TBevelStyle Style() const { return style_; }
  void SetStyle(TBevelStyle style);

 private:
  friend class BevelWidget;
  TBevelShape shape_ = bsBox;
  TBevelStyle style_ = bsLowered;
};

// A rectangle: brush fill (white) and 1-pixel pen outline (black).
class TShape : public TControl {
 public:
  TShape(TComponent* owner, QWidget* parent);
  TPen Pen;
  TBrush Brush;
};

// Shows its picture's bitmap: stretched into its rectangle (nearest
// neighbour, TCanvas::StretchDraw) when Stretch, else at its top-left.
// An empty picture shows what lies under the image.
class TImage : public TControl {
 public:
  TImage(TComponent* owner, QWidget* parent);
  TPicture* Picture() { return &picture_; }
  bool Stretch() const { return stretch_; }
  void SetStretch(bool stretch);
  bool AutoSize() const { return autoSize_; }
  void SetAutoSize(bool autoSize) { autoSize_ = autoSize; }

  TNotifyEvent OnClick;

 private:
  TPicture picture_;
  bool stretch_ = false;
  bool autoSize_ = false;
};

}  // namespace vcl
