// Seams for tests: what a test cannot click or must not show.
#pragma once

#include <QString>
#include <QStringList>
#include <functional>
#include <vector>

#include "vcl/timer.h"

namespace vcl::testing {

// ---- Message boxes -----------------------------------------------------------

struct Message {
  QString text;
  QString caption;
  bool error = false;  // the exception box (error icon) rather than a plain box
};

// While intercepted, MessageBox and ShowException record the message, call
// the hook (if any) and answer OK without showing anything.
void InterceptMessages(bool on);
const std::vector<Message>& Messages();
void ClearMessages();
// Called with each recorded message at the moment it would be shown.
void SetMessageHook(std::function<void(const Message&)> hook);

// ---- File dialogs --------------------------------------------------------------

// The next Execute of any file dialog returns true with this name (as typed:
// DefaultExt is still applied) without showing anything.
void SetNextFileName(const QString& name);
// The next Execute returns false, as when the user cancels.
void SetNextFileCancel();
// While intercepted, an Execute with no queued answer is cancelled instead of
// shown.
void InterceptFileDialogs(bool on);
struct FileDialogRecord {
  QString kind;  // "open", "openpicture" or "save"
  QString filter;
  QString defaultExt;
};
// Every Execute so far (shown or answered by a seam).
const std::vector<FileDialogRecord>& FileDialogs();
void ClearFileDialogs();

// ---- Screen and data files -------------------------------------------------------

// Screen->Width/Height report this size; (0, 0) returns to the real screen.
void SetScreenSize(int width, int height);
// FindDataFile searches only these folders, in order; an empty list returns
// to the normal search.
void SetDataSearchPath(const QStringList& folders);

// ---- Timers ---------------------------------------------------------------------

// While alive, timers started or restarted take their ticks from this clock
// instead of the event loop, and time moves only when Advance says so.
class ManualTimers : public TimerSource {
 public:
  ManualTimers();
  // Hands the timers still running here back to the event loop.
  ~ManualTimers() override;
  ManualTimers(const ManualTimers&) = delete;
  ManualTimers& operator=(const ManualTimers&) = delete;

  // Moves the clock on by milliseconds, running every tick that falls due on
  // the way, earliest first.
  void Advance(int milliseconds);
  // Milliseconds until the timer's next tick; -1 when it is not running here.
  int Remaining(const TTimer* timer) const;

  void Start(TTimer* timer, int milliseconds) override;
  void Stop(TTimer* timer) override;

 private:
  struct Running {
    TTimer* timer;
    long long due;
    int interval;
  };
  std::vector<Running> running_;
  long long now_ = 0;
};

// ---- Run --------------------------------------------------------------------------

// Called once the event loop of Application->Run is running with the main
// form shown. Cleared after it has run.
void SetRunHook(std::function<void()> hook);

// Turns every interception on (messages, file dialogs) and clears the records.
void InterceptAll();
// Turns every seam off and clears hooks, queued answers and records.
void ResetAll();

}  // namespace vcl::testing
