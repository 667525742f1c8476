#include "ti83model/lcd.h"

#include <algorithm>

namespace ti83 {

void Lcd::Reset(int minGap, std::uint64_t t0, std::uint64_t t1, bool busyFlag) {
  *this = Lcd();
  minGap_ = minGap;
  busyFlag_ = busyFlag;
  windowStart_ = t0;
  windowEnd_ = t1;
  dark_.assign(kVisibleWidth * kRows, 0);
}

bool Lcd::Accept(std::uint64_t t) {
  if (anyAccess_) tightestGap_ = std::min(tightestGap_, t - lastAccess_);
  if (Busy(t)) {
    ++violations_;
    return false;
  }
  anyAccess_ = true;
  lastAccess_ = t;
  return true;
}

std::uint8_t Lcd::ReadStatus(std::uint64_t t) {
  ++statusReads_;
  const bool busy = busyFlag_ && Busy(t);
  return (busy ? 0x80 : 0) | (eightBit_ ? 0x40 : 0) | (on_ ? 0x20 : 0) | (rowCounter_ ? 0x02 : 0) |
         (increment_ ? 0x01 : 0);
}

void Lcd::Advance() {
  const int step = increment_ ? 1 : -1;
  if (rowCounter_) {
    row_ = (row_ + step + kRows) % kRows;
  } else {
    column_ = (column_ + step + ColumnCount()) % ColumnCount();
  }
}

std::uint8_t Lcd::ReadData(std::uint64_t t) {
  Accept(t);  // a read that comes too soon is counted but still answered
  // The driver hands out the byte latched by the previous read, then latches
  // the byte at the address: the first read after an address set is a dummy.
  const std::uint8_t previous = latch_;
  const int width = eightBit_ ? 8 : 6;
  std::uint8_t value = 0;
  for (int i = 0; i < width; ++i) {
    const int x = column_ * width + i;
    value = static_cast<std::uint8_t>(value << 1 | (x < kRamWidth && ram_[row_][x] ? 1 : 0));
  }
  latch_ = value;
  Advance();
  return previous;
}

void Lcd::WriteData(std::uint8_t value, std::uint64_t t) {
  if (!Accept(t)) return;
  const int width = eightBit_ ? 8 : 6;
  const int visibleRow = (row_ - startRow_ + kRows) % kRows;
  if (column_ == 0 && visibleRow == 0) topLeftWrites_.push_back(t);
  for (int i = 0; i < width; ++i) {
    const int x = column_ * width + i;
    if (x >= kRamWidth) break;
    const bool dark = (value >> (width - 1 - i)) & 1;
    ram_[row_][x] = dark;
    if (x < kVisibleWidth) SetVisible(x, visibleRow, on_ && dark, t);
  }
  Advance();
}

void Lcd::WriteCommand(std::uint8_t value, std::uint64_t t) {
  if (!Accept(t)) return;
  if (value <= 0x07) {
    switch (value) {
      case 0x00:
        eightBit_ = false;
        break;
      case 0x01:
        eightBit_ = true;
        break;
      case 0x02:
        on_ = false;
        RefreshAll(t);
        break;
      case 0x03:
        on_ = true;
        RefreshAll(t);
        break;
      default:  // 04-07: auto-increment/decrement of the row (X) or column (Y)
        rowCounter_ = value <= 0x05;
        increment_ = value & 1;
        break;
    }
    column_ %= ColumnCount();
  } else if (value < 0x20) {
    ++forbidden_;  // power and test modes
  } else if (value < 0x40) {
    column_ = (value - 0x20) % ColumnCount();
  } else if (value < 0x80) {
    startRow_ = value - 0x40;
    RefreshAll(t);
  } else if (value < 0xC0) {
    row_ = value - 0x80;
  } else {
    contrast_ = value - 0xC0;
  }
}

bool Lcd::VisibleDark(int x, int y) const {
  return shown_[y][x];
}

void Lcd::SetVisible(int x, int y, bool dark, std::uint64_t t) {
  if (shown_[y][x] == dark) return;
  if (dark) {
    darkSince_[y][x] = t;
  } else {
    const std::uint64_t from = std::max(darkSince_[y][x], windowStart_);
    const std::uint64_t to = std::min(t, windowEnd_);
    if (to > from) dark_[y * kVisibleWidth + x] += to - from;
  }
  shown_[y][x] = dark;
}

void Lcd::RefreshAll(std::uint64_t t) {
  for (int y = 0; y < kRows; ++y)
    for (int x = 0; x < kVisibleWidth; ++x)
      SetVisible(x, y, on_ && ram_[(y + startRow_) % kRows][x], t);
}

void Lcd::Finish(std::uint64_t t) {
  // Count the dark spells still running, but leave the screen as it is.
  for (int y = 0; y < kRows; ++y)
    for (int x = 0; x < kVisibleWidth; ++x) {
      if (!shown_[y][x]) continue;
      const std::uint64_t from = std::max(darkSince_[y][x], windowStart_);
      const std::uint64_t to = std::min(t, windowEnd_);
      if (to > from) dark_[y * kVisibleWidth + x] += to - from;
      darkSince_[y][x] = t;
    }
}

}  // namespace ti83
