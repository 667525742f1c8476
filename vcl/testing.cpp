#include "vcl/testing.h"

#include <algorithm>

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

ManualTimers::ManualTimers() {
  SetTimerSource(this);
}

ManualTimers::~ManualTimers() {
  SetTimerSource(nullptr);
  const std::vector<Running> left = running_;
  for (const Running& r : left) r.timer->Restart();
}

void ManualTimers::Start(TTimer* timer, int milliseconds) {
  Stop(timer);
  running_.push_back({timer, now_ + milliseconds, milliseconds});
}

void ManualTimers::Stop(TTimer* timer) {
  std::erase_if(running_, [timer](const Running& r) { return r.timer == timer; });
}

int ManualTimers::Remaining(const TTimer* timer) const {
  for (const Running& r : running_)
    if (r.timer == timer) return static_cast<int>(r.due - now_);
  return -1;
}

void ManualTimers::Advance(int milliseconds) {
  const long long end = now_ + milliseconds;
  for (;;) {
    // A tick may stop or start timers, so the next one is looked up afresh.
    auto next = std::min_element(running_.begin(), running_.end(),
                                 [](const Running& a, const Running& b) { return a.due < b.due; });
    if (next == running_.end() || next->due > end) break;
    now_ = next->due;
    next->due += next->interval;
    TTimer* timer = next->timer;
    timer->Tick();
  }
  now_ = end;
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
