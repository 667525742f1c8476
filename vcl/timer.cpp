#include "vcl/timer.h"

#include <QTimer>
#include <map>
#include <memory>

#include "vcl/forms.h"

namespace vcl {

namespace {

// The event loop's timers: one QTimer per running TTimer.
class QtTimerSource : public TimerSource {
 public:
  void Start(TTimer* timer, int milliseconds) override {
    auto& qtimer = timers_[timer];
    if (qtimer == nullptr) {
      qtimer = std::make_unique<QTimer>();
      qtimer->setTimerType(Qt::PreciseTimer);
      QObject::connect(qtimer.get(), &QTimer::timeout, qtimer.get(), [timer] { timer->Tick(); });
    }
    qtimer->start(milliseconds);
  }
  // Only stops: Stop may come from inside the QTimer's own tick.
  void Stop(TTimer* timer) override {
    const auto found = timers_.find(timer);
    if (found != timers_.end()) found->second->stop();
  }
  // The timer is gone (not called from a tick).
  void Remove(TTimer* timer) { timers_.erase(timer); }

 private:
  std::map<TTimer*, std::unique_ptr<QTimer>> timers_;
};

QtTimerSource& EventLoopTimers() {
  static QtTimerSource source;
  return source;
}

TimerSource* currentSource = nullptr;

}  // namespace

void SetTimerSource(TimerSource* source) {
  currentSource = source;
}

TTimer::TTimer(TComponent* owner) : TComponent(owner) {}

TTimer::~TTimer() {
  if (source_ != nullptr) source_->Stop(this);
  EventLoopTimers().Remove(this);
}

void TTimer::SetEnabled(bool enabled) {
  if (enabled == enabled_) return;
  enabled_ = enabled;
  Restart();
}

void TTimer::SetInterval(int milliseconds) {
  if (milliseconds == interval_) return;
  interval_ = milliseconds;
  Restart();
}

void TTimer::Restart() {
  if (source_ != nullptr) source_->Stop(this);
  source_ = nullptr;
  if (!enabled_ || interval_ <= 0 || !OnTimer) return;
  source_ = currentSource != nullptr ? currentSource : &EventLoopTimers();
  source_->Start(this, interval_);
}

void TTimer::Tick() {
  if (OnTimer) Dispatch([this] { OnTimer(this); });
}

}  // namespace vcl
