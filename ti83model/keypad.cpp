#include "ti83model/keypad.h"

#include <utility>

namespace ti83 {

void Keypad::Reset(int settle, std::vector<KeyPress> schedule) {
  settle_ = settle;
  schedule_ = std::move(schedule);
  mask_ = 0xFF;
  maskWrittenAt_ = 0;
  earlyReads_ = 0;
}

void Keypad::WriteGroups(std::uint8_t mask, std::uint64_t t) {
  mask_ = mask;
  maskWrittenAt_ = t;
}

std::uint8_t Keypad::Read(std::uint64_t t) {
  if (mask_ != 0xFF && t < maskWrittenAt_ + settle_) {
    ++earlyReads_;
    return 0xFF;
  }
  std::uint8_t pressed = 0;
  for (const KeyPress& k : schedule_) {
    // A key's group is selected when its 0 bit is also 0 in the mask.
    const bool selected = (~KeyGroup(k.key) & ~mask_ & 0xFF) != 0;
    if (selected && t >= k.pressAt && t < k.releaseAt) pressed |= 1 << KeyBit(k.key);
  }
  return static_cast<std::uint8_t>(~pressed);
}

}  // namespace ti83
