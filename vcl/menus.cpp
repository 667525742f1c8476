#include "vcl/menus.h"

#include <QAction>
#include <QMenu>
#include <QMenuBar>
#include <algorithm>

#include "vcl/forms.h"

namespace vcl {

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
  if (menu_) menu_->setTitle(caption);
  if (action_) {
    action_->setText(caption);
    action_->setSeparator(IsLine());
  }
}

bool TMenuItem::Enabled() const {
  return !action_ || action_->isEnabled();
}
void TMenuItem::SetEnabled(bool enabled) {
  if (action_) action_->setEnabled(enabled);
}

void TMenuItem::Click() {
  if (OnClick) Dispatch([this] { OnClick(this); });
}

QMenu* TMenuItem::SubMenu() {
  if (!menu_) {
    menu_ = new QMenu(caption_);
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
}

}  // namespace vcl
