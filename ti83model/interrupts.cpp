#include "ti83model/interrupts.h"

namespace ti83 {

void Interrupts::Reset(const MachineSpec& spec, double timerHz, double clockHz,
                       std::uint8_t port04) {
  plusPorts_ = spec.port03ReadsMask;
  port02Acknowledges_ = spec.port02Acknowledges;
  period_ = timerHz > 0 ? clockHz / timerHz : 0;
  nextTick_ = period_;
  pending_ = false;
  port03_ = kOsPort03;
  port04_ = port04;
}

void Interrupts::Advance(std::uint64_t t) {
  if (period_ <= 0) return;
  while (nextTick_ <= static_cast<double>(t)) {
    if (TimerEnabled()) pending_ = true;
    nextTick_ += period_;
  }
}

void Interrupts::WritePort02(std::uint8_t value) {
  if (port02Acknowledges_ && (value & 0x02) == 0) pending_ = false;
}

std::uint8_t Interrupts::ReadPort03() const {
  return plusPorts_ ? port03_ : Status();
}

std::uint8_t Interrupts::ReadPort04() const {
  return plusPorts_ ? Status() : port04_;
}

void Interrupts::WritePort03(std::uint8_t value) {
  port03_ = value;
  if (!TimerEnabled()) pending_ = false;
}

}  // namespace ti83
