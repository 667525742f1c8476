// A progress window with a Cancel button, for a long operation the window
// waits on, and a question answered by one of several buttons.
#pragma once

#include <QPointer>
#include <QString>
#include <QStringList>
#include <functional>
#include <vector>

#include "vcl/types.h"

class QProgressDialog;

namespace vcl {

class TProgressDialog {
 public:
  // Shows the window at once, modal to owner, at 0 percent.
  TProgressDialog(HWND owner, const QString& caption, const QString& text);
  ~TProgressDialog();
  TProgressDialog(const TProgressDialog&) = delete;
  TProgressDialog& operator=(const TProgressDialog&) = delete;

  // 0..100.
  void SetPosition(int percent);
  int Position() const { return position_; }
  // Cancel was pressed (or Cancel() called).
  bool Cancelled() const { return cancelled_; }
  // As pressing Cancel.
  void Cancel();

 private:
  QPointer<QProgressDialog> dialog_;
  int position_ = 0;
  bool cancelled_ = false;
};

// Asks with one button per choice (and Cancel); returns the index of the
// chosen one, or -1 for Cancel or a closed box.
int ChoiceBox(HWND owner, const QString& text, const QString& caption, const QStringList& choices);

namespace testing {

// Called when a progress window opens and at each new position; a test
// presses Cancel through it. An empty function removes the hook.
void SetProgressHook(std::function<void(TProgressDialog& dialog)> hook);

// The next ChoiceBox returns this index (-1: Cancel) without showing anything.
void SetNextChoice(int index);
struct ChoiceRecord {
  QString text;
  QString caption;
  QStringList choices;
};
// Every ChoiceBox so far, shown or answered.
const std::vector<ChoiceRecord>& Choices();
void ClearChoices();

}  // namespace testing
}  // namespace vcl
