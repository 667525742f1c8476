// The three crystal timers of the TI-83 Plus Silver Edition and TI-84 Plus,
// on ports 30h-38h: timer k has its on/off port at 30h + 3k, its loop control
// at 31h + 3k and its counter at 32h + 3k. They count from a 32768 Hz crystal,
// so they keep real time whatever the CPU speed and the LCD's wait states.
//
// Sources: WikiTI "83Plus:Ports:30" and M. Vincent's "rtc.txt" (the same
// ports and rates in both):
// - on/off: 00h off; 40h-47h the crystal divided by 3, 33, 328, 3277, 1, 16,
//   256 or 4096 (10922.67 Hz .. 8 Hz); 80h-A0h count CPU cycles (not modelled:
//   such a timer stands still here);
// - loop control: bit 0 set, the counter starts again from the value written
//   when it reaches zero; clear, it stops at zero;
// - counter: a write sets the value to count down from and starts the count;
//   a read gives the count now.
// Both setting ports read back the last value written. The divided clock runs
// freely from power-on; a counter write does not restart it.
#pragma once

#include <array>
#include <cstdint>

namespace ti83 {

class CrystalTimers {
 public:
  static constexpr int kCount = 3;
  static constexpr std::uint8_t kFirstPort = 0x30;
  static constexpr std::uint8_t kLastPort = 0x38;

  // clockHz: the machine's time units a second.
  void Reset(std::uint64_t clockHz);

  static bool IsTimerPort(std::uint8_t port) { return port >= kFirstPort && port <= kLastPort; }
  std::uint8_t Read(std::uint8_t port, std::uint64_t t);
  void Write(std::uint8_t port, std::uint8_t value, std::uint64_t t);

  // The setting ports (on/off, loop control) of each timer as last written.
  std::uint8_t OnOff(int timer) const { return timers_[timer].onOff; }
  std::uint8_t Loop(int timer) const { return timers_[timer].loop; }

  // The divided clock's ticks of an on/off value up to time t; 0 for a timer
  // that is off or counts CPU cycles.
  std::uint64_t Ticks(std::uint8_t onOff, std::uint64_t t) const;

 private:
  struct Timer {
    std::uint8_t onOff = 0;
    std::uint8_t loop = 0;
    std::uint8_t start = 0;       // the value written to the counter
    std::uint8_t count = 0;       // the count at lastTicks
    std::uint64_t lastTicks = 0;  // divided-clock ticks when count was last brought up to date
  };
  void Update(Timer& timer, std::uint64_t t) const;

  std::uint64_t clockHz_ = 1;
  std::array<Timer, kCount> timers_{};
};

}  // namespace ti83
