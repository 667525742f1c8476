#include "vcl/testing.h"

#include "vcl/internal.h"

namespace vcl::detail {

SeamState& Seams() {
  static SeamState state;
  return state;
}

bool InterceptMessage(const QString& text, const QString& caption, bool error) {
  SeamState& s = Seams();
  if (!s.interceptMessages) return false;
  s.messages.push_back({text, caption, error});
  if (s.messageHook) {
    auto hook = s.messageHook;  // the hook may replace itself
    hook(s.messages.back());
  }
  return true;
}

}  // namespace vcl::detail

namespace vcl::testing {

using detail::Seams;

void InterceptMessages(bool on) {
  Seams().interceptMessages = on;
}
const std::vector<Message>& Messages() {
  return Seams().messages;
}
void ClearMessages() {
  Seams().messages.clear();
}
void SetMessageHook(std::function<void(const Message&)> hook) {
  Seams().messageHook = std::move(hook);
}

void SetNextFileName(const QString& name) {
  Seams().fileAnswers.push_back(name);
}
void SetNextFileCancel() {
  Seams().fileAnswers.push_back(std::nullopt);
}
void InterceptFileDialogs(bool on) {
  Seams().interceptFileDialogs = on;
}
const std::vector<FileDialogRecord>& FileDialogs() {
  return Seams().fileDialogs;
}
void ClearFileDialogs() {
  Seams().fileDialogs.clear();
}

void SetScreenSize(int width, int height) {
  Seams().screenWidth = width;
  Seams().screenHeight = height;
}
void SetDataSearchPath(const QStringList& folders) {
  Seams().dataSearchPath = folders;
}

void SetRunHook(std::function<void()> hook) {
  Seams().runHook = std::move(hook);
}

void InterceptAll() {
  ResetAll();
  InterceptMessages(true);
  InterceptFileDialogs(true);
}

void ResetAll() {
  Seams() = detail::SeamState();
}

}  // namespace vcl::testing
