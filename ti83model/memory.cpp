#include "ti83model/memory.h"

#include <algorithm>

namespace ti83 {

void Memory::Reset() {
  std::fill(bytes_.begin(), bytes_.begin() + kRamStart, 0xFF);
  std::fill(bytes_.begin() + kRamStart, bytes_.end(), 0x00);
  allowed_.fill(false);
  strayCount_ = 0;
  strays_.clear();
}

void Memory::Load(std::uint16_t address, const std::vector<std::uint8_t>& bytes) {
  for (std::size_t i = 0; i < bytes.size(); ++i) bytes_[(address + i) & 0xFFFF] = bytes[i];
}

void Memory::Allow(std::uint16_t first, std::size_t length) {
  for (std::size_t i = 0; i < length && first + i <= 0xFFFF; ++i) allowed_[first + i] = true;
}

void Memory::Write(std::uint16_t address, std::uint8_t value, std::uint16_t pc,
                   std::uint64_t tState) {
  if (!allowed_[address]) {
    ++strayCount_;
    if (strays_.size() < kMaxStrayRecords) strays_.push_back({address, value, pc, tState});
  }
  if (address >= kRamStart) bytes_[address] = value;
}

}  // namespace ti83
