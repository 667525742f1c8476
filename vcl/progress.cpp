#include "vcl/progress.h"

#include <QMessageBox>
#include <QProgressDialog>
#include <QPushButton>
#include <optional>
#include <vector>

#include "vcl/forms.h"
#include "vcl/translate.h"

namespace vcl {
namespace {

// A box without an owner of its own belongs to the main window.
HWND Owner(HWND owner) {
  if (owner != nullptr) return owner;
  if (Application != nullptr && Application->MainForm() != nullptr)
    return Application->MainForm()->Handle();
  return nullptr;
}

std::function<void(TProgressDialog&)>& ProgressHook() {
  static std::function<void(TProgressDialog&)> hook;
  return hook;
}

std::optional<int>& NextChoice() {
  static std::optional<int> next;
  return next;
}

std::vector<testing::ChoiceRecord>& ChoiceLog() {
  static std::vector<testing::ChoiceRecord> log;
  return log;
}

}  // namespace

TProgressDialog::TProgressDialog(HWND owner, const QString& caption, const QString& text) {
  dialog_ = new QProgressDialog(text, Tr("Cancel"), 0, 100, Owner(owner));
  dialog_->setWindowTitle(caption);
  dialog_->setWindowModality(Qt::WindowModal);
  dialog_->setAutoClose(false);
  dialog_->setAutoReset(false);
  dialog_->setMinimumDuration(0);
  QObject::connect(dialog_, &QProgressDialog::canceled, [this] { cancelled_ = true; });
  dialog_->setValue(0);
  dialog_->show();
  if (ProgressHook()) ProgressHook()(*this);
}

TProgressDialog::~TProgressDialog() {
  delete dialog_.data();
}

void TProgressDialog::SetPosition(int percent) {
  if (percent == position_) return;
  position_ = percent;
  if (dialog_) dialog_->setValue(percent);
  if (ProgressHook()) ProgressHook()(*this);
}

void TProgressDialog::Cancel() {
  cancelled_ = true;
  if (dialog_) dialog_->cancel();
}

int ChoiceBox(HWND owner, const QString& text, const QString& caption, const QStringList& choices) {
  ChoiceLog().push_back({text, caption, choices});
  if (NextChoice()) {
    const int answer = *NextChoice();
    NextChoice().reset();
    return answer;
  }
  QMessageBox box(QMessageBox::Question, caption, text, QMessageBox::NoButton, Owner(owner));
  box.setTextFormat(Qt::PlainText);
  std::vector<QPushButton*> buttons;
  for (const QString& choice : choices)
    buttons.push_back(box.addButton(choice, QMessageBox::AcceptRole));
  box.addButton(Tr("Cancel"), QMessageBox::RejectRole);
  if (!buttons.empty()) box.setDefaultButton(buttons.front());
  box.exec();
  for (std::size_t i = 0; i < buttons.size(); ++i)
    if (box.clickedButton() == buttons[i]) return static_cast<int>(i);
  return -1;
}

namespace testing {

void SetProgressHook(std::function<void(TProgressDialog&)> hook) {
  ProgressHook() = std::move(hook);
}
void SetNextChoice(int index) {
  NextChoice() = index;
}
const std::vector<ChoiceRecord>& Choices() {
  return ChoiceLog();
}
void ClearChoices() {
  ChoiceLog().clear();
}

}  // namespace testing
}  // namespace vcl
