#include "ti83model/memory.h"

namespace ti83 {

void Memory::Reset(const MachineSpec& spec) {
  spec_ = spec;
  rom_.assign(kRomPages * kPageSize, 0xFF);
  ram_.assign(spec.ramPages * kPageSize, 0x00);
  allowed_.assign(ram_.size(), false);
  strayCount_ = 0;
  strays_.clear();
  port06_ = spec.port06;
  port07_ = spec.port07;
  slots_[0] = {false, 0};
  slots_[3] = {true, 0};
  if (spec.bankPorts) {
    MapBanks();
  } else {
    slots_[1] = {false, 1};
    slots_[2] = {true, 1};
  }
}

Memory::Slot Memory::Decode(std::uint8_t value) const {
  if (value & spec_.ramPageBit) return {true, (value & spec_.ramPageMask) % spec_.ramPages};
  return {false, value & spec_.flashPageMask};
}

void Memory::MapBanks() {
  slots_[1] = Decode(port06_);
  slots_[2] = Decode(port07_);
}

void Memory::WriteBankPort(int port, std::uint8_t value) {
  if (!spec_.bankPorts) return;
  const std::uint8_t kept = spec_.ramPageBit | spec_.ramPageMask | spec_.flashPageMask;
  (port == 6 ? port06_ : port07_) = value & kept;
  MapBanks();
}

std::uint8_t Memory::Read(std::uint16_t address) const {
  const Slot& slot = slots_[address >> 14];
  const std::size_t offset = address & (kPageSize - 1);
  if (slot.ram) return ram_[slot.page * kPageSize + offset];
  return slot.page < kRomPages ? rom_[slot.page * kPageSize + offset] : 0xFF;
}

void Memory::Load(std::uint16_t address, const std::vector<std::uint8_t>& bytes) {
  for (std::size_t i = 0; i < bytes.size(); ++i) {
    const std::uint16_t a = (address + i) & 0xFFFF;
    const Slot& slot = slots_[a >> 14];
    const std::size_t at = slot.page * kPageSize + (a & (kPageSize - 1));
    if (slot.ram)
      ram_[at] = bytes[i];
    else if (slot.page < kRomPages)
      rom_[at] = bytes[i];
  }
}

void Memory::Allow(std::uint16_t first, std::size_t length) {
  for (std::size_t i = 0; i < length && first + i <= 0xFFFF; ++i) {
    const std::uint16_t a = static_cast<std::uint16_t>(first + i);
    const Slot& slot = slots_[a >> 14];
    if (slot.ram) allowed_[slot.page * kPageSize + (a & (kPageSize - 1))] = true;
  }
}

void Memory::Write(std::uint16_t address, std::uint8_t value, std::uint16_t pc,
                   std::uint64_t tState) {
  const Slot& slot = slots_[address >> 14];
  const std::size_t at = slot.page * kPageSize + (address & (kPageSize - 1));
  if (!slot.ram || !allowed_[at]) {
    ++strayCount_;
    if (strays_.size() < kMaxStrayRecords) strays_.push_back({address, value, pc, tState});
  }
  if (slot.ram) ram_[at] = value;
}

}  // namespace ti83
