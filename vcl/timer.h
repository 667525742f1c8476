// A message-based timer on a QTimer: its ticks arrive on the user-interface
// thread between other events, so OnTimer never overlaps another handler.
#pragma once

#include "vcl/component.h"

class QTimer;

namespace vcl {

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

  // Read at every tick; assign it before enabling the timer.
  TNotifyEvent OnTimer;

  QTimer* Timer() const { return timer_; }

 private:
  void Update();
  QTimer* timer_;
  bool enabled_ = true;
  int interval_ = 1000;
};

}  // namespace vcl
