#include "vcl/menus.h"

#include <QAction>
#include <QMenu>
#include <QMenuBar>
#include <QShortcut>
#include <algorithm>

#include "vcl/forms.h"

namespace vcl {

namespace {

// The text Qt shows for a caption. A caption that names no access key ("&")
// gets its first letter, as menus on the desktop have: Alt and that letter
// open the menu or choose the item. The caption itself stays as designed.
constexpr char kF10Installed[] = "vclF10";

QString MenuText(const QString& caption) {
  if (caption.isEmpty() || caption.contains(QLatin1Char('&'))) return caption;
  return QLatin1Char('&') + caption;
}

}  // namespace

TMenuItem::TMenuItem(TComponent* owner, TMenuItem* parent) : TComponent(owner), parent_(parent) {
  if (parent_ != nullptr) {
    parent_->items_.push_back(this);
    action_ = new QAction(parent_->SubMenu());
    parent_->SubMenu()->addAction(action_);
    QObject::connect(action_, &QAction::triggered, action_, [this] { Click(); });
  }
}

TMenuItem::~TMenuItem() {
  if (parent_ != nullptr) {
    auto& list = parent_->items_;
    list.erase(std::remove(list.begin(), list.end(), this), list.end());
    if (!menu_) delete action_.data();
  }
  delete menu_.data();
}

void TMenuItem::SetCaption(const QString& caption) {
  caption_ = caption;
  if (menu_) menu_->setTitle(MenuText(caption));
  if (action_) {
    // A separator is a line only: its "-" is no text to show beside it.
    action_->setText(IsLine() ? QString() : MenuText(caption));
    action_->setSeparator(IsLine());
  }
}

bool TMenuItem::Enabled() const {
  return !action_ || action_->isEnabled();
}
void TMenuItem::SetEnabled(bool enabled) {
  if (action_) action_->setEnabled(enabled);
}

QKeySequence TMenuItem::ShortCut() const {
  return action_ ? action_->shortcut() : QKeySequence();
}
void TMenuItem::SetShortCut(const QKeySequence& key) {
  if (action_) action_->setShortcut(key);
}

void TMenuItem::Click() {
  if (OnClick) Dispatch([this] { OnClick(this); });
}

QMenu* TMenuItem::SubMenu() {
  if (!menu_) {
    menu_ = new QMenu(MenuText(caption_));
    if (parent_ != nullptr && action_) {
      // An item that gains items becomes a submenu in place of its action.
      parent_->SubMenu()->insertMenu(action_, menu_);
      delete action_.data();
      action_ = menu_->menuAction();
    }
  }
  return menu_;
}

void TMenuItem::Attach(QMenuBar* bar) {
  bar->addMenu(SubMenu());
  action_ = menu_->menuAction();
}

TMainMenu::TMainMenu(TComponent* owner) : TComponent(owner) {}

void TMainMenu::Add(TMenuItem* item) {
  items_.push_back(item);
  if (bar_) item->Attach(bar_);
}

void TMainMenu::Attach(QMenuBar* bar) {
  bar_ = bar;
  for (TMenuItem* item : items_) item->Attach(bar);
  // F10 opens the menu bar at its first menu, as on the desktop's own
  // programs; the arrow keys and Enter go on from there.
  if (bar->property(kF10Installed).toBool()) return;
  bar->setProperty(kF10Installed, true);
  auto* f10 = new QShortcut(QKeySequence(Qt::Key_F10), bar->window());
  f10->setContext(Qt::WindowShortcut);
  QObject::connect(f10, &QShortcut::activated, bar, [bar] {
    const QList<QAction*> menus = bar->actions();
    if (menus.isEmpty() || !bar->isVisible()) return;
    bar->setFocus(Qt::ShortcutFocusReason);
    bar->setActiveAction(menus.first());
  });
}

}  // namespace vcl
