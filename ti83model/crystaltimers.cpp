#include "ti83model/crystaltimers.h"

namespace ti83 {
namespace {

constexpr std::uint64_t kCrystalHz = 32768;
// The divisors of on/off values 40h-47h (WikiTI "83Plus:Ports:30", "rtc.txt").
constexpr std::uint64_t kDivisors[8] = {3, 33, 328, 3277, 1, 16, 256, 4096};

}  // namespace

void CrystalTimers::Reset(std::uint64_t clockHz) {
  clockHz_ = clockHz;
  timers_ = {};
}

std::uint64_t CrystalTimers::Ticks(std::uint8_t onOff, std::uint64_t t) const {
  if ((onOff & 0xC0) != 0x40 || (onOff & 0x3F) > 7) return 0;
  // Whole crystal cycles up to t (no overflow for runs of years).
  const std::uint64_t cycles = t / clockHz_ * kCrystalHz + t % clockHz_ * kCrystalHz / clockHz_;
  return cycles / kDivisors[onOff & 0x07];
}

void CrystalTimers::Update(Timer& timer, std::uint64_t t) const {
  const std::uint64_t now = Ticks(timer.onOff, t);
  std::uint64_t ticks = now - timer.lastTicks;
  timer.lastTicks = now;
  if (timer.count == 0 || ticks == 0) return;
  if (ticks < timer.count) {
    timer.count = static_cast<std::uint8_t>(timer.count - ticks);
  } else if ((timer.loop & 0x01) == 0 || timer.start == 0) {
    timer.count = 0;
  } else {
    // On reaching zero the count starts again from the value written: it
    // shows start, start - 1, ..., 1, start, ...
    ticks -= timer.count;
    timer.count = static_cast<std::uint8_t>(timer.start - ticks % timer.start);
  }
}

std::uint8_t CrystalTimers::Read(std::uint8_t port, std::uint64_t t) {
  Timer& timer = timers_[(port - kFirstPort) / 3];
  switch ((port - kFirstPort) % 3) {
    case 0:
      return timer.onOff;
    case 1:
      return timer.loop;
    default:
      Update(timer, t);
      return timer.count;
  }
}

void CrystalTimers::Write(std::uint8_t port, std::uint8_t value, std::uint64_t t) {
  Timer& timer = timers_[(port - kFirstPort) / 3];
  Update(timer, t);
  switch ((port - kFirstPort) % 3) {
    case 0:
      timer.onOff = value;
      timer.lastTicks = Ticks(value, t);  // an idle timer keeps its count
      break;
    case 1:
      timer.loop = value;
      break;
    default:
      timer.start = value;
      timer.count = value;
      break;
  }
}

}  // namespace ti83
