// A message-based timer: its ticks arrive on the user-interface thread
// between other events, so OnTimer never overlaps another handler. The ticks
// come from a timer source: by default a QTimer on the event loop; a test
// installs its own (vcl::testing::ManualTimers) and moves time on by hand.
#pragma once

#include "vcl/component.h"

namespace vcl {

class TTimer;

// Starts and stops the ticks of timers.
class TimerSource {
 public:
  virtual ~TimerSource() = default;
  // Ticks timer (TTimer::Tick) every milliseconds from now on, replacing an
  // earlier start of the same timer.
  virtual void Start(TTimer* timer, int milliseconds) = 0;
  virtual void Stop(TTimer* timer) = 0;
};

// The source that timers started from now on use; nullptr: the event loop's.
// A timer keeps the source it was started on until it is stopped.
void SetTimerSource(TimerSource* source);

class TTimer : public TComponent {
 public:
  explicit TTimer(TComponent* owner);
  ~TTimer() override;

  bool Enabled() const { return enabled_; }
  int Interval() const { return interval_; }
  // Setting either property to a new value stops the timer and, when it is
  // then enabled with a non-zero interval and a handler, starts it afresh
  // (the full interval from now). Setting the current value does nothing.
  void SetEnabled(bool enabled);
  void SetInterval(int milliseconds);
  // Ticks are due: enabled, with an interval and a handler.
  bool Running() const { return source_ != nullptr; }
  // Stops the ticks and, when they are due, starts them afresh on the
  // current timer source.
  void Restart();

  // Read at every tick; assign it before enabling the timer.
  TNotifyEvent OnTimer;
  // One tick: runs OnTimer. Called by the timer source.
  void Tick();

 private:
  TimerSource* source_ = nullptr;  // the source the ticks come from, while running
  bool enabled_ = true;
  int interval_ = 1000;
};

}  // namespace vcl
