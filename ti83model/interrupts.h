// Ports 03h and 04h and the hardware timer. The timer raises its interrupt at
// a fixed rate while bit 1 or 2 of port 03 is set; the line stays active until
// a write to port 03 clears both bits (the acknowledge) or, on the TI-84 Plus,
// a write to port 02 with bit 1 clear.
//
// Reads differ by machine (WikiTI "83:Ports:03", "83Plus:Ports:03/04"): the
// TI-83's port 03 gives the ON key (bit 3) and the active line (bit 1), its
// port 04 the value written; the Plus family's port 03 gives the mask written
// and its port 04 the interrupt status (bit 3 ON key up, bit 1 timer 1).
#pragma once

#include <cstdint>

#include "ti83model/models.h"

namespace ti83 {

class Interrupts {
 public:
  static constexpr std::uint8_t kOsPort03 = 0x0B;  // ON, timer 1, LCD power

  // timerHz ticks a second of a clock of clockHz time units a second.
  void Reset(const MachineSpec& spec, double timerHz, double clockHz, std::uint8_t port04);

  // Raises the line for every timer tick up to time t.
  void Advance(std::uint64_t t);
  bool Pending() const { return pending_; }
  bool TimerEnabled() const { return (port03_ & 0x06) != 0; }
  // The T-state of the next tick, for waking from HALT.
  std::uint64_t NextTick() const { return static_cast<std::uint64_t>(nextTick_); }

  void WritePort02(std::uint8_t value);
  void WritePort03(std::uint8_t value);
  std::uint8_t ReadPort03() const;
  void WritePort04(std::uint8_t value) { port04_ = value; }
  std::uint8_t ReadPort04() const;

  std::uint8_t Port03() const { return port03_; }
  std::uint8_t Port04() const { return port04_; }

 private:
  // Bit 3 set: the ON key is not held. Bit 1: the timer line is active.
  std::uint8_t Status() const { return 0x08 | (pending_ ? 0x02 : 0x00); }

  bool plusPorts_ = false;
  bool port02Acknowledges_ = false;
  double period_ = 0;
  double nextTick_ = 0;
  bool pending_ = false;
  std::uint8_t port03_ = kOsPort03;
  std::uint8_t port04_ = 0;
};

}  // namespace ti83
