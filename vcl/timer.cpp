#include "vcl/timer.h"

#include <QTimer>

#include "vcl/forms.h"

namespace vcl {

TTimer::TTimer(TComponent* owner) : TComponent(owner), timer_(new QTimer) {
  timer_->setTimerType(Qt::PreciseTimer);
  QObject::connect(timer_, &QTimer::timeout, timer_, [this] {
    if (OnTimer) Dispatch([this] { OnTimer(this); });
  });
}

TTimer::~TTimer() {
  delete timer_;
}

void TTimer::SetEnabled(bool enabled) {
  if (enabled == enabled_) return;
  enabled_ = enabled;
  Update();
}

void TTimer::SetInterval(int milliseconds) {
  if (milliseconds == interval_) return;
  interval_ = milliseconds;
  Update();
}

void TTimer::Update() {
  timer_->stop();
  if (enabled_ && interval_ > 0 && OnTimer) timer_->start(interval_);
}

}  // namespace vcl
