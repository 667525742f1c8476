// The 64 KB address space in four 16 KB slots, and a watch that records every
// write outside the ranges a program may use.
//
// TI-83: ROM at 0000-7FFF, RAM at 8000-FFFF. TI-83 Plus family: flash page 0
// at 0000-3FFF, the page of port 06h (bank A) at 4000-7FFF, the page of port
// 07h (bank B) at 8000-BFFF, RAM page 0 at C000-FFFF (WikiTI "83Plus:Ports:04",
// memory map mode 0). A port 06/07 value with the machine's RAM bit set maps a
// RAM page, otherwise a flash page. The stand-in ROM and flash read FFh except
// where the model loads its stand-ins.
#pragma once

#include <cstdint>
#include <vector>

#include "ti83model/calculator.h"
#include "ti83model/models.h"

namespace ti83 {

class Memory {
 public:
  static constexpr std::size_t kPageSize = 0x4000;
  static constexpr std::size_t kMaxStrayRecords = 100;

  // ROM/flash filled with FFh, RAM with zeros, the OS's banks mapped, nothing
  // allowed, no strays.
  void Reset(const MachineSpec& spec);

  // Puts bytes into memory through the current map without the watch (ROM
  // contents, the program).
  void Load(std::uint16_t address, const std::vector<std::uint8_t>& bytes);

  // Adds [first, first + length) of the current map to what a program may
  // write; the watch keeps it on the RAM page that is mapped there now.
  void Allow(std::uint16_t first, std::size_t length);

  std::uint8_t Read(std::uint16_t address) const;
  // A CPU write: ROM and flash ignore it; anything outside the allowed ranges
  // is recorded as a stray write (and still done if it is RAM).
  void Write(std::uint16_t address, std::uint8_t value, std::uint16_t pc, std::uint64_t tState);

  // Ports 06h (bank A, 4000-7FFF) and 07h (bank B, 8000-BFFF) of the Plus family.
  void WriteBankPort(int port, std::uint8_t value);
  std::uint8_t BankPort(int port) const { return port == 6 ? port06_ : port07_; }
  // What the CPU reads there: FFh on a machine without the ports.
  std::uint8_t ReadBankPort(int port) const { return spec_.bankPorts ? BankPort(port) : 0xFF; }

  // Whether the CPU sees RAM at an address.
  bool IsRam(std::uint16_t address) const { return slots_[address >> 14].ram; }

  int StrayCount() const { return strayCount_; }
  const std::vector<StrayWrite>& Strays() const { return strays_; }

 private:
  static constexpr int kRomPages = 2;  // stored ROM/flash pages; the rest read FFh
  struct Slot {
    bool ram = false;
    int page = 0;
  };
  Slot Decode(std::uint8_t portValue) const;
  void MapBanks();

  MachineSpec spec_{};
  Slot slots_[4];
  std::uint8_t port06_ = 0;
  std::uint8_t port07_ = 0;
  std::vector<std::uint8_t> rom_;
  std::vector<std::uint8_t> ram_;
  std::vector<bool> allowed_;  // one flag per RAM byte
  int strayCount_ = 0;
  std::vector<StrayWrite> strays_;
};

}  // namespace ti83
