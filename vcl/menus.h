// The main menu: a menu bar above the form's client area. Every item has a
// QAction (Action()), so a test can trigger a command as the user would.
#pragma once

#include <QKeySequence>
#include <QPointer>

#include "vcl/component.h"

class QAction;
class QMenu;
class QMenuBar;

namespace vcl {

class TMenuItem : public TComponent {
 public:
  // parent: the item it lies in, or null for an item of the menu bar.
  TMenuItem(TComponent* owner, TMenuItem* parent);
  ~TMenuItem() override;

  QString Caption() const { return caption_; }
  // "-" makes a separator line.
  void SetCaption(const QString& caption);
  bool Enabled() const;
  void SetEnabled(bool enabled);
  TMenuItem* Parent() const { return parent_; }
  int Count() const { return static_cast<int>(items_.size()); }
  TMenuItem* Items(int index) const { return items_.at(index); }
  bool IsLine() const { return caption_ == QStringLiteral("-"); }
  // The key that chooses the item while its window is active (the menu need
  // not be open); shown beside the caption.
  QKeySequence ShortCut() const;
  void SetShortCut(const QKeySequence& key);

  // Raises OnClick, as choosing the item does.
  void Click();
  // The item's action (for a top-level item, its menu's action).
  QAction* Action() const { return action_; }
  // The drop-down of an item that holds others (created on demand).
  QMenu* SubMenu();

  TNotifyEvent OnClick;

 private:
  friend class TMainMenu;
  void Attach(QMenuBar* bar);
  TMenuItem* parent_;
  std::vector<TMenuItem*> items_;
  QString caption_;
  QPointer<QAction> action_;
  QPointer<QMenu> menu_;
};

class TMainMenu : public TComponent {
 public:
  explicit TMainMenu(TComponent* owner);
  int Count() const { return static_cast<int>(items_.size()); }
  TMenuItem* Items(int index) const { return items_.at(index); }
  // Adds a top-level item (called by the item itself).
  void Add(TMenuItem* item);
  // Puts the items on the given bar (the form does this).
  void Attach(QMenuBar* bar);

 private:
  std::vector<TMenuItem*> items_;
  QPointer<QMenuBar> bar_;
};

}  // namespace vcl
