// The Toshiba T6A04 LCD driver on ports 10h (command/status) and 11h (data),
// with the time-weighted record of what the 96x64 visible screen showed.
#pragma once

#include <array>
#include <cstdint>
#include <vector>

namespace ti83 {

class Lcd {
 public:
  static constexpr int kRows = 64;
  static constexpr int kRamWidth = 120;  // pixels a row in the driver's RAM
  static constexpr int kVisibleWidth = 96;

  // The state the OS leaves: RAM clear, display on, 8-bit mode, row
  // auto-increment, address row 0 column 0, start row 0. Accesses must come
  // at least minGap time units apart; dark time is integrated in [t0, t1).
  // Without a working busy flag, status bit 7 always reads 0 (ready), as on
  // the later drivers of the TI-83 Plus family.
  void Reset(int minGap, std::uint64_t t0, std::uint64_t t1, bool busyFlag = true);

  std::uint8_t ReadStatus(std::uint64_t t);
  std::uint8_t ReadData(std::uint64_t t);
  void WriteCommand(std::uint8_t value, std::uint64_t t);
  void WriteData(std::uint8_t value, std::uint64_t t);

  // Closes the integration at the end of the run.
  void Finish(std::uint64_t t);

  int Violations() const { return violations_; }
  // The shortest time between two accesses; UINT64_MAX before the second.
  std::uint64_t TightestGap() const { return tightestGap_; }
  int ForbiddenCommands() const { return forbidden_; }
  int StatusReads() const { return statusReads_; }
  // Whether the driver would take an access at time t, and when it will.
  bool Busy(std::uint64_t t) const { return anyAccess_ && t < lastAccess_ + minGap_; }
  std::uint64_t ReadyAt() const { return anyAccess_ ? lastAccess_ + minGap_ : 0; }
  const std::vector<std::uint64_t>& TopLeftWrites() const { return topLeftWrites_; }

  bool EightBit() const { return eightBit_; }
  bool On() const { return on_; }
  bool RowCounter() const { return rowCounter_; }
  bool Increment() const { return increment_; }
  int StartRow() const { return startRow_; }
  int Contrast() const { return contrast_; }

  // Whether visible pixel (x, y) is dark now.
  bool VisibleDark(int x, int y) const;
  // Dark T-states of each visible pixel within the window, 96 a row.
  const std::vector<std::uint64_t>& DarkTime() const { return dark_; }

 private:
  // An access that comes too soon counts as a violation; returns whether the
  // driver takes it (and then restarts its busy time).
  bool Accept(std::uint64_t t);
  int ColumnCount() const { return eightBit_ ? 15 : 20; }
  void Advance();
  // Integration: a visible pixel changes at time t.
  void SetVisible(int x, int y, bool dark, std::uint64_t t);
  void RefreshAll(std::uint64_t t);

  int minGap_ = 60;
  bool busyFlag_ = true;
  int statusReads_ = 0;
  bool anyAccess_ = false;
  std::uint64_t lastAccess_ = 0;
  std::uint64_t tightestGap_ = UINT64_MAX;
  int violations_ = 0;
  int forbidden_ = 0;

  std::array<std::array<bool, kRamWidth>, kRows> ram_{};
  bool eightBit_ = true;
  bool on_ = true;
  bool rowCounter_ = true;  // auto mode moves the row (X) rather than the column (Y)
  bool increment_ = true;
  int row_ = 0;
  int column_ = 0;
  int startRow_ = 0;
  int contrast_ = 0x30;
  std::uint8_t latch_ = 0;
  std::vector<std::uint64_t> topLeftWrites_;

  std::uint64_t windowStart_ = 0;
  std::uint64_t windowEnd_ = 0;
  std::array<std::array<bool, kVisibleWidth>, kRows> shown_{};  // visible dark now
  std::array<std::array<std::uint64_t, kVisibleWidth>, kRows> darkSince_{};
  std::vector<std::uint64_t> dark_;
};

}  // namespace ti83
