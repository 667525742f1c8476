// The keypad matrix on port 01h: a written group mask selects groups (0 bits),
// a read returns the keys of the selected groups, active low. Keys follow a
// schedule of presses in T-states.
#pragma once

#include <cstdint>
#include <vector>

#include "ti83model/calculator.h"

namespace ti83 {

class Keypad {
 public:
  // No group selected, no key read yet. A read that comes fewer than settle
  // T-states after a group write sees the lines not yet settled: FFh.
  void Reset(int settle, std::vector<KeyPress> schedule);

  void WriteGroups(std::uint8_t mask, std::uint64_t t);
  std::uint8_t Read(std::uint64_t t);

  int EarlyReads() const { return earlyReads_; }

 private:
  int settle_ = 12;
  std::vector<KeyPress> schedule_;
  std::uint8_t mask_ = 0xFF;
  std::uint64_t maskWrittenAt_ = 0;
  int earlyReads_ = 0;
};

}  // namespace ti83
