#include "vcl/forms.h"

#include <QCloseEvent>
#include <QEventLoop>
#include <QIcon>
#include <QKeySequence>
#include <QMenuBar>
#include <QMouseEvent>
#include <QPainter>
#include <QPixmap>
#include <algorithm>
#include <cstring>

#include "vcl/dialogs.h"
#include "vcl/internal.h"
#include "vcl/timer.h"
#include "vcl/translate.h"

namespace vcl {

namespace {

// The fixed frame that maps outer sizes to client sizes.
constexpr int kCaptionHeight = 19;
constexpr int kMenuHeight = 19;

int BorderWidth(TBorderStyle style) {
  switch (style) {
    case bsNone:
      return 0;
    case bsSizeable:
      return 4;
    default:
      return 3;
  }
}

}  // namespace

namespace detail {

// The client area: paints the form's image, then the controls over it.
class ClientArea : public QWidget {
 public:
  ClientArea(TForm* form, QWidget* parent) : QWidget(parent), form_(form) {
    setAttribute(Qt::WA_OpaquePaintEvent);
    setMouseTracking(true);
    setFocusPolicy(Qt::NoFocus);
  }

  // The form's image changed in area: repaint it (one growing rectangle, so
  // thousands of single-pixel changes cost one paint).
  void Touched(const QRect& area) {
    if (painting_) return;
    dirty_ = dirty_.united(area);
    update(dirty_);
  }

 protected:
  void paintEvent(QPaintEvent* e) override {
    // A paint that only puts on screen what was drawn on the canvas since
    // the last paint does not run OnPaint: that would draw the window's
    // resting state over the new drawing (a selection being dragged).
    const bool drawnOnly = !dirty_.isEmpty() && (e->region() - QRegion(dirty_)).isEmpty();
    dirty_ = QRect();
    if (form_->OnPaint && !drawnOnly) {
      painting_ = true;
      Dispatch([this] { form_->OnPaint(form_); });
      painting_ = false;
    }
    QPainter p(this);
    p.drawImage(e->rect(), form_->image_, e->rect());
  }
  void resizeEvent(QResizeEvent*) override { form_->ClientResized(); }
  void mousePressEvent(QMouseEvent* e) override {
    if (!form_->OnMouseDown) return;
    const QPoint at = e->position().toPoint();
    Dispatch([&] {
      form_->OnMouseDown(form_, MouseButton(e->button()), ShiftState(e->modifiers(), e->buttons()),
                         at.x(), at.y());
    });
  }
  void mouseMoveEvent(QMouseEvent* e) override {
    if (!form_->OnMouseMove) return;
    const QPoint at = e->position().toPoint();
    Dispatch([&] {
      form_->OnMouseMove(form_, ShiftState(e->modifiers(), e->buttons()), at.x(), at.y());
    });
  }
  void mouseReleaseEvent(QMouseEvent* e) override {
    if (!form_->OnMouseUp) return;
    const QPoint at = e->position().toPoint();
    Dispatch([&] {
      form_->OnMouseUp(form_, MouseButton(e->button()), ShiftState(e->modifiers(), e->buttons()),
                       at.x(), at.y());
    });
  }

 private:
  TForm* form_;
  QRect dirty_;
  bool painting_ = false;
};

// The top-level window: menu bar on top, client area below.
class FormWindow : public QWidget {
 public:
  explicit FormWindow(TForm* form) : QWidget(nullptr, Qt::Window), form_(form) {}
  QMenuBar* bar = nullptr;

 protected:
  void resizeEvent(QResizeEvent*) override { form_->Layout(); }
  // A move made through Qt by code outside the layer (a test standing in for
  // the user) becomes the form's position; the window system's own reports
  // (spontaneous events) do not, so a nudge that arrives late cannot change
  // what Left and Top report.
  void moveEvent(QMoveEvent* e) override {
    if (!e->spontaneous()) form_->Moved(pos());
  }
  // The close box, the system menu or Alt+F4. A form without them asks the
  // window manager for none, but some show a close box anyway: it closes
  // the form rather than doing nothing.
  void closeEvent(QCloseEvent* e) override {
    e->ignore();
    Dispatch([this] { form_->Close(); });
  }
  // Keys that no control took: the form's own.
  void keyPressEvent(QKeyEvent* e) override {
    WORD key = VirtualKey(e);
    if (form_->OnKeyDown && key != 0) {
      Dispatch([&] { form_->OnKeyDown(form_, key, ShiftState(e->modifiers())); });
      if (key == 0) return;
    }
    QChar ch;
    if (form_->OnKeyPress && CharacterKey(e, ch)) Dispatch([&] { form_->OnKeyPress(form_, ch); });
  }

 private:
  TForm* form_;
};

}  // namespace detail

// ---- Construction and design ---------------------------------------------------------

TForm::TForm(TComponent* owner)
    : TComponent(owner),
      window_(new detail::FormWindow(this)),
      client_(new detail::ClientArea(this, window_)) {
  canvas_ = std::make_unique<TCanvas>(&image_, [this](const QRect& r) { client_->Touched(r); });
  window_->setFont(ToQFont(font_));
  SetColor(color_);
  ApplyWindowFlags();
}

TForm::~TForm() {
  DestroyComponents();  // the controls delete their widgets first
  delete window_;
}

void TForm::MissingComponent(const QString& name) {
  throw Exception(QStringLiteral("The window has no component %1 of the expected class").arg(name));
}

namespace {

TFont FontOf(const FontDesign& design, const TFont& formFont) {
  if (design.name == nullptr) return formFont;
  return TFont{QString::fromUtf8(design.name), design.height, design.bold, design.color};
}

QString Text(const char* text) {
  return text != nullptr ? QString::fromUtf8(text) : QString();
}

// A designed caption in the language in use.
QString DesignedCaption(const char* text) {
  return Tr(Text(text));
}

// A dialog filter ("name|*.ext|...") with each name in the language in use.
QString TranslatedFilter(const QString& filter) {
  QStringList parts = filter.split(QLatin1Char('|'));
  for (qsizetype i = 0; i < parts.size(); i += 2) parts[i] = Tr(parts[i]);
  return parts.join(QLatin1Char('|'));
}

}  // namespace

void TForm::LoadDesign(const FormDesign& d, const HandlerTable& handlers) {
  SetName(Text(d.name));
  SetCaption(DesignedCaption(d.caption));
  SetFont(FontOf(d.font, font_));
  SetColor(d.color);
  borderStyle_ = d.borderStyle;
  borderIcons_ = d.borderIcons;
  fixedSize_ = d.fixedSize;
  keyPreview_ = d.keyPreview;
  ApplyWindowFlags();
  if (d.iconXpm != nullptr) window_->setWindowIcon(QIcon(QPixmap(d.iconXpm)));

  for (const ComponentDesign& c : d.components) CreateComponent(c, handlers);
  if (d.menu != nullptr) SetMenu(Find<TMainMenu>(Text(d.menu)));

  if (d.clientWidth > 0)
    SetClientWidth(d.clientWidth);
  else
    SetWidth(d.width);
  if (d.clientHeight > 0)
    SetClientHeight(d.clientHeight);
  else
    SetHeight(d.height);
  SetLeft(d.left);
  SetTop(d.top);
  ApplyTabOrder(d);

  OnCreate = handlers.Get<TNotifyEvent>(d.onCreate);
  OnDestroy = handlers.Get<TNotifyEvent>(d.onDestroy);
  OnShow = handlers.Get<TNotifyEvent>(d.onShow);
  OnHide = handlers.Get<TNotifyEvent>(d.onHide);
  OnPaint = handlers.Get<TNotifyEvent>(d.onPaint);
  OnResize = handlers.Get<TNotifyEvent>(d.onResize);
  OnMouseDown = handlers.Get<TMouseEvent>(d.onMouseDown);
  OnMouseMove = handlers.Get<TMouseMoveEvent>(d.onMouseMove);
  OnMouseUp = handlers.Get<TMouseEvent>(d.onMouseUp);
  OnKeyPress = handlers.Get<TKeyPressEvent>(d.onKeyPress);
}

QWidget* TForm::ContainerFor(const char* parent) const {
  if (parent == nullptr) return client_;
  return Find<TPanel>(Text(parent))->Widget();
}

void TForm::CreateComponent(const ComponentDesign& d, const HandlerTable& h) {
  const QString name = Text(d.name);
  // Settings common to the controls.
  auto place = [&](TControl* c) {
    c->SetName(name);
    c->SetBounds(d.left, d.top, d.width, d.height);
    if (d.font.name != nullptr) c->SetFont(FontOf(d.font, font_));
    c->SetColor(d.color);
    c->SetCursor(d.cursor);
    c->SetEnabled(d.enabled);
  };
  switch (d.kind) {
    case Kind::Label: {
      auto* c = new TLabel(this, ContainerFor(d.parent));
      place(c);
      c->SetTransparent(d.transparent);
      c->SetCaption(DesignedCaption(d.caption));
      c->OnClick = h.Get<TNotifyEvent>(d.onClick);
      break;
    }
    case Kind::Edit: {
      auto* c = new TEdit(this, ContainerFor(d.parent));
      place(c);
      c->SetMaxLength(d.maxLength);
      c->SetCharCase(d.charCase);
      c->SetText(Text(d.caption));
      c->OnExit = h.Get<TNotifyEvent>(d.onExit);
      c->OnEnter = h.Get<TNotifyEvent>(d.onEnter);
      c->OnChange = h.Get<TNotifyEvent>(d.onChange);
      break;
    }
    case Kind::TrackBar: {
      auto* c = new TTrackBar(this, ContainerFor(d.parent));
      place(c);
      c->SetOrientation(d.orientation);
      c->SetMin(d.min);
      c->SetMax(d.max);
      c->SetPageSize(d.pageSize);
      c->SetLineSize(d.lineSize);
      c->SetFrequency(d.frequency);
      c->SetThumbLength(d.thumbLength);
      c->SetTickMarks(d.tickMarks);
      c->SetTickStyle(d.tickStyle);
      c->SetPosition(d.position);
      c->OnChange = h.Get<TNotifyEvent>(d.onChange);
      break;
    }
    case Kind::RadioButton: {
      auto* c = new TRadioButton(this, ContainerFor(d.parent));
      place(c);
      c->SetCaption(DesignedCaption(d.caption));
      c->loading_ = true;
      c->SetChecked(d.checked);
      c->loading_ = false;
      c->OnClick = h.Get<TNotifyEvent>(d.onClick);
      break;
    }
    case Kind::CheckBox: {
      auto* c = new TCheckBox(this, ContainerFor(d.parent));
      place(c);
      c->SetCaption(DesignedCaption(d.caption));
      c->SetChecked(d.checked);
      c->OnClick = h.Get<TNotifyEvent>(d.onClick);
      c->OnEnter = h.Get<TNotifyEvent>(d.onEnter);
      c->OnKeyDown = h.Get<TKeyEvent>(d.onKeyDown);
      break;
    }
    case Kind::Button: {
      auto* c = new TButton(this, ContainerFor(d.parent));
      place(c);
      c->SetCaption(DesignedCaption(d.caption));
      c->OnClick = h.Get<TNotifyEvent>(d.onClick);
      break;
    }
    case Kind::Panel: {
      auto* c = new TPanel(this, ContainerFor(d.parent));
      place(c);
      c->SetBevelOuter(d.bevelOuter);
      c->SetCaption(DesignedCaption(d.caption));
      break;
    }
    case Kind::Bevel: {
      auto* c = new TBevel(this, ContainerFor(d.parent));
      place(c);
      c->SetShape(d.bevelShape);
      c->SetStyle(d.bevelStyle);
      break;
    }
    case Kind::Shape: {
      auto* c = new TShape(this, ContainerFor(d.parent));
      place(c);
      break;
    }
    case Kind::Image: {
      auto* c = new TImage(this, ContainerFor(d.parent));
      place(c);
      c->SetStretch(d.stretch);
      c->SetAutoSize(d.autoSize);
      if (d.picture != nullptr) {
        TBitmap designed;
        designed.SetImage(d.picture());
        c->Picture()->SetBitmap(&designed);
      }
      c->OnClick = h.Get<TNotifyEvent>(d.onClick);
      break;
    }
    case Kind::MainMenu:
      (new TMainMenu(this))->SetName(name);
      break;
    case Kind::MenuItem: {
      TComponent* parent = FindComponent(Text(d.parent));
      TMenuItem* item = nullptr;
      if (auto* menu = dynamic_cast<TMainMenu*>(parent)) {
        item = new TMenuItem(this, nullptr);
        menu->Add(item);
      } else {
        item = new TMenuItem(this, Find<TMenuItem>(Text(d.parent)));
      }
      item->SetName(name);
      item->SetCaption(DesignedCaption(d.caption));
      item->SetEnabled(d.enabled);
      if (d.shortCut != nullptr) item->SetShortCut(QKeySequence(Text(d.shortCut)));
      item->OnClick = h.Get<TNotifyEvent>(d.onClick);
      break;
    }
    case Kind::OpenPictureDialog:
    case Kind::SaveDialog: {
      TOpenDialog* c = d.kind == Kind::SaveDialog
                           ? static_cast<TOpenDialog*>(new TSaveDialog(this))
                           : static_cast<TOpenDialog*>(new TOpenPictureDialog(this));
      c->SetName(name);
      c->SetDefaultExt(Text(d.defaultExt));
      c->SetFilter(TranslatedFilter(Text(d.filter)));
      c->SetOptions(d.options);
      break;
    }
    case Kind::Timer: {
      auto* c = new TTimer(this);
      c->SetName(name);
      c->OnTimer = h.Get<TNotifyEvent>(d.onTimer);
      c->SetInterval(d.interval);
      c->SetEnabled(d.enabled);
      break;
    }
  }
}

void TForm::ApplyTabOrder(const FormDesign& d) {
  std::vector<QWidget*> chain;
  auto collect = [&](auto& self, const char* parent) -> void {
    std::vector<const ComponentDesign*> level;
    for (const ComponentDesign& c : d.components) {
      const bool sameParent =
          (parent == nullptr && c.parent == nullptr) ||
          (parent != nullptr && c.parent != nullptr && std::strcmp(parent, c.parent) == 0);
      if (sameParent && c.tabOrder >= 0) level.push_back(&c);
    }
    std::stable_sort(level.begin(), level.end(),
                     [](auto* a, auto* b) { return a->tabOrder < b->tabOrder; });
    for (const ComponentDesign* c : level) {
      if (c->kind == Kind::Panel)
        self(self, c->name);
      else if (auto* control = dynamic_cast<TControl*>(FindComponent(Text(c->name))))
        chain.push_back(control->Widget());
    }
  };
  collect(collect, nullptr);
  for (std::size_t i = 1; i < chain.size(); ++i) QWidget::setTabOrder(chain[i - 1], chain[i]);
}

void TForm::DoCreate() {
  if (OnCreate) Dispatch([this] { OnCreate(this); });
  created_ = true;
}

void TForm::DoDestroy() {
  if (OnDestroy) Dispatch([this] { OnDestroy(this); });
}

// ---- Window settings ------------------------------------------------------------------

QString TForm::Caption() const {
  return window_->windowTitle();
}
void TForm::SetCaption(const QString& caption) {
  window_->setWindowTitle(caption);
}

void TForm::SetBorderStyle(TBorderStyle style) {
  const int w = ClientWidth(), h = ClientHeight();
  borderStyle_ = style;
  ApplyWindowFlags();
  SetClientSize(w, h);
}

void TForm::SetBorderIcons(TBorderIcons icons) {
  borderIcons_ = icons;
  ApplyWindowFlags();
}

void TForm::SetFixedSize(bool fixed) {
  const int w = ClientWidth(), h = ClientHeight();
  fixedSize_ = fixed;
  SetClientSize(w, h);
}

void TForm::ApplyWindowFlags() {
  Qt::WindowFlags flags = Qt::Window;
  if (borderStyle_ == bsNone) {
    flags |= Qt::FramelessWindowHint;
  } else {
    flags |= Qt::CustomizeWindowHint | Qt::WindowTitleHint;
    if (borderIcons_ & biSystemMenu) flags |= Qt::WindowSystemMenuHint | Qt::WindowCloseButtonHint;
    if (borderIcons_ & biMinimize) flags |= Qt::WindowMinimizeButtonHint;
    if ((borderIcons_ & biMaximize) && borderStyle_ == bsSizeable)
      flags |= Qt::WindowMaximizeButtonHint;
  }
  if (window_->windowFlags() == flags) return;
  const bool visible = window_->isVisible();
  window_->setWindowFlags(flags);
  if (visible) window_->show();
}

void TForm::SetColor(TColor color) {
  color_ = color;
  QPalette pal = client_->palette();
  pal.setColor(QPalette::Window, ToQColor(color));
  client_->setPalette(pal);
  ClearClientImage();
}

void TForm::SetFont(const TFont& font) {
  font_ = font;
  window_->setFont(ToQFont(font));
}

void TForm::SetCursor(TCursor cursor) {
  cursor_ = cursor;
  if (cursor == crDefault)
    client_->unsetCursor();
  else
    client_->setCursor(detail::ToQtCursor(cursor));
}

void TForm::SetMenu(TMainMenu* menu) {
  const int w = ClientWidth(), h = ClientHeight();
  menu_ = menu;
  if (menu != nullptr) {
    if (window_->bar == nullptr) {
      window_->bar = new QMenuBar(window_);
      window_->bar->setNativeMenuBar(false);
    }
    menu->Attach(window_->bar);
    window_->bar->show();
  } else if (window_->bar != nullptr) {
    window_->bar->hide();
  }
  SetClientSize(w, h);
}

// ---- Position and size -----------------------------------------------------------------

int TForm::FrameWidth() const {
  return 2 * BorderWidth(borderStyle_);
}
int TForm::FrameHeight() const {
  return 2 * BorderWidth(borderStyle_) + (borderStyle_ == bsNone ? 0 : kCaptionHeight) +
         (menu_ != nullptr ? kMenuHeight : 0);
}
int TForm::MenuHeight() const {
  return menu_ != nullptr && window_->bar != nullptr ? window_->bar->sizeHint().height() : 0;
}

int TForm::Left() const {
  return left_;
}
int TForm::Top() const {
  return top_;
}
void TForm::SetLeft(int left) {
  left_ = left;
  RequestPosition();
}
void TForm::SetTop(int top) {
  top_ = top;
  RequestPosition();
}

void TForm::RequestPosition() {
  window_->move(left_, top_);
}

void TForm::Moved(const QPoint& at) {
  left_ = at.x();
  top_ = at.y();
}

int TForm::ClientWidth() const {
  return window_->width();
}
int TForm::ClientHeight() const {
  return std::max(0, window_->height() - MenuHeight());
}
int TForm::Width() const {
  return ClientWidth() + FrameWidth();
}
int TForm::Height() const {
  return ClientHeight() + FrameHeight();
}
void TForm::SetWidth(int width) {
  SetClientSize(width - FrameWidth(), ClientHeight());
}
void TForm::SetHeight(int height) {
  SetClientSize(ClientWidth(), height - FrameHeight());
}
void TForm::SetClientWidth(int width) {
  SetClientSize(width, ClientHeight());
}
void TForm::SetClientHeight(int height) {
  SetClientSize(ClientWidth(), height);
}

void TForm::SetClientSize(int width, int height) {
  const QSize size(std::max(width, 0), std::max(height, 0) + MenuHeight());
  if (!FixedSize()) {
    window_->setMinimumSize(0, 0);
    window_->setMaximumSize(QWIDGETSIZE_MAX, QWIDGETSIZE_MAX);
    if (window_->size() != size) window_->resize(size);
  } else {
    window_->setFixedSize(size);
  }
  Layout();
}

void TForm::Layout() {
  const int menu = MenuHeight();
  if (window_->bar != nullptr && menu_ != nullptr)
    window_->bar->setGeometry(0, 0, window_->width(), menu);
  const QRect area(0, menu, window_->width(), std::max(0, window_->height() - menu));
  if (client_->geometry() != area) client_->setGeometry(area);
  ResizeClientImage();
}

void TForm::ResizeClientImage() {
  const QSize size(ClientWidth(), ClientHeight());
  if (image_.size() == size) return;
  QImage resized(size, QImage::Format_RGB32);
  resized.fill(ToQColor(color_));
  const int w = std::min(size.width(), image_.width());
  const int h = std::min(size.height(), image_.height());
  for (int y = 0; y < h; ++y)
    std::memcpy(resized.scanLine(y), image_.constScanLine(y), static_cast<std::size_t>(w) * 4);
  image_ = resized;
}

void TForm::ClearClientImage() {
  ResizeClientImage();
  image_.fill(ToQColor(color_));
  client_->update();
}

void TForm::ClientResized() {
  Layout();
  if (!created_ || inResize_ || !OnResize) return;
  inResize_ = true;
  Dispatch([this] { OnResize(this); });
  inResize_ = false;
}

// ---- Showing, hiding, closing ----------------------------------------------------------

TCanvas* TForm::Canvas() {
  ResizeClientImage();
  return canvas_.get();
}

void TForm::Show() {
  if (window_->isVisible()) {
    window_->raise();
    return;
  }
  ClearClientImage();
  if (OnShow) Dispatch([this] { OnShow(this); });
  window_->show();
}

void TForm::Hide() {
  if (!window_->isVisible()) return;
  if (OnHide) Dispatch([this] { OnHide(this); });
  window_->hide();
}

bool TForm::Visible() const {
  return window_->isVisible();
}

TModalResult TForm::ShowModal() {
  if (modal_ || Visible()) throw Exception(QStringLiteral("Cannot make a visible window modal"));
  modal_ = true;
  modalResult_ = mrNone;
  window_->setWindowModality(Qt::ApplicationModal);
  Show();
  if (modalResult_ == mrNone) {
    QEventLoop loop;
    modalLoop_ = &loop;
    loop.exec(QEventLoop::DialogExec);
    modalLoop_ = nullptr;
  }
  Hide();
  window_->setWindowModality(Qt::NonModal);
  modal_ = false;
  // The main window gets the focus back.
  if (Application != nullptr && Application->MainForm() != nullptr &&
      Application->MainForm() != this && Application->MainForm()->Visible())
    Application->MainForm()->SetFocus();
  return modalResult_;
}

void TForm::SetModalResult(TModalResult result) {
  modalResult_ = result;
  if (modalLoop_ != nullptr && result != mrNone) modalLoop_->quit();
}

void TForm::Close() {
  if (modal_) {
    SetModalResult(mrCancel);
    return;
  }
  Hide();
  if (Application != nullptr && Application->MainForm() == this) Application->Terminate();
}

void TForm::SetFocus() {
  if (!window_->isVisible()) return;
  window_->activateWindow();
  window_->raise();
}

void TForm::Repaint() {
  client_->repaint();
}
void TForm::Invalidate() {
  client_->update();
}

HWND TForm::Handle() const {
  return window_;
}
QWidget* TForm::Window() const {
  return window_;
}
QWidget* TForm::ClientWidget() const {
  return client_;
}

QImage TForm::ClientImage() const {
  return client_->grab().toImage().convertToFormat(QImage::Format_RGB32);
}

}  // namespace vcl
