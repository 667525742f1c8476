// The 64 KB address space: stand-in ROM at 0000-7FFF, RAM at 8000-FFFF, and a
// watch that records every write outside the ranges a program may use.
#pragma once

#include <array>
#include <cstdint>
#include <vector>

#include "ti83model/calculator.h"

namespace ti83 {

class Memory {
 public:
  static constexpr std::uint16_t kRamStart = 0x8000;
  static constexpr std::size_t kMaxStrayRecords = 100;

  // ROM filled with FFh, RAM with zeros, nothing allowed, no strays.
  void Reset();

  // Puts bytes into memory without the watch (ROM contents, the program).
  void Load(std::uint16_t address, const std::vector<std::uint8_t>& bytes);

  // Adds [first, first + length) to the ranges a program may write.
  void Allow(std::uint16_t first, std::size_t length);

  std::uint8_t Read(std::uint16_t address) const { return bytes_[address]; }
  // A CPU write: ROM ignores it; anything outside the allowed ranges is
  // recorded as a stray write (and still done if it is RAM).
  void Write(std::uint16_t address, std::uint8_t value, std::uint16_t pc, std::uint64_t tState);

  int StrayCount() const { return strayCount_; }
  const std::vector<StrayWrite>& Strays() const { return strays_; }

 private:
  std::array<std::uint8_t, 0x10000> bytes_{};
  std::array<bool, 0x10000> allowed_{};
  int strayCount_ = 0;
  std::vector<StrayWrite> strays_;
};

}  // namespace ti83
