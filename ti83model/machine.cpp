#include "ti83model/machine.h"

#include <algorithm>
#include <cstdio>

namespace ti83 {
namespace {

// The stand-in for the OS interrupt handler at 38h: acknowledge the timer and
// put port 03 back to the OS value, as the OS does.
const std::vector<std::uint8_t> kInterruptHandler = {
    0xF5,        // push af
    0x3E, 0x08,  // ld a,08h      ; timers off: acknowledge
    0xD3, 0x03,  // out (03h),a
    0x3E, 0x0B,  // ld a,0Bh      ; ON, timer 1, LCD power
    0xD3, 0x03,  // out (03h),a
    0xF1,        // pop af
    0xFB,        // ei
    0xED, 0x4D,  // reti
};
constexpr std::uint16_t kInterruptVector = 0x0038;

// OS entry LCD_BUSY_QUICK of the TI-83 Plus family, reached by CALL. TI's
// developer guide: "17 states + 30 states (on TI-83 Plus)" for the CALL and
// the routine, which on the faster members waits for the LCD instead.
constexpr std::uint16_t kLcdBusyQuick = 0x000B;
constexpr std::uint64_t kLcdBusyQuickTStates = 30;

struct RomCall {
  std::uint16_t address;
  const char* name;
};
// TI-83 ROM calls (ti83asm.inc); on the Plus family the OS is reached by
// RST 28h (B_CALL).
constexpr RomCall kRomCalls[] = {
    {0x4755, "_ClrLCDFull"},  {0x475D, "_ClrScrnFull"}, {0x4765, "_ClrTxtShd"},
    {0x4775, "_HomeUp"},      {0x4014, "_GetCSC"},      {0x4B9C, "_GrBufCpy"},
    {0x4795, "_runIndicOff"}, {0x4791, "_runIndicOn"},  {0x4066, "_lcd_busy"},
};
constexpr RomCall kPlusRomCalls[] = {{0x0028, "B_CALL"}};

std::string Hex4(unsigned value) {
  char text[8];
  std::snprintf(text, sizeof text, "%04Xh", value & 0xFFFF);
  return text;
}

std::uint64_t ToUnits(std::uint64_t ticks) {
  return ticks / Machine::kTicksPerUnit;
}

}  // namespace

Machine::Machine(const std::vector<std::uint8_t>& program, const RunOptions& options)
    : spec_(Spec(options.model)), options_(options) {
  cpu_ =
      z80ex_create(MemRead, this, MemWrite, this, PortRead, this, PortWrite, this, IntRead, this);

  // Budgets beyond a few thousand years would overflow the tick count.
  const std::uint64_t maxUnits = std::min<std::uint64_t>(options.maxTStates, UINT64_MAX / 16);
  maxTicks_ = maxUnits * kTicksPerUnit;
  port04Initial_ = options.port04 >= 0 ? static_cast<std::uint8_t>(options.port04) : spec_.port04;
  port20Initial_ = spec_.speedPort ? static_cast<std::uint8_t>(options.cpuSpeed & 3) : 0;
  SetSpeed(port20Initial_);
  stepTicksPerT_ = ticksPerT_;

  memory_.Reset(spec_);
  memory_.Load(kInterruptVector, kInterruptHandler);
  memory_.Load(kReturnAddress, {0x76});  // never runs: reaching it ends the run
  memory_.Load(spec_.userMem, program);
  // What a program may write: itself, the stack, the scratch buffers, and the
  // flag byte (IY+9) that it must leave with onInterrupt clear.
  memory_.Allow(spec_.userMem, program.size());
  // The hardware stack below the OS's own frame; the return address may be
  // popped and pushed again.
  memory_.Allow(kStackBottom, kInitialSP - kStackBottom);
  for (std::size_t i = 0; i < spec_.scratchCount; ++i)
    memory_.Allow(spec_.scratch[i].first, spec_.scratch[i].length);
  memory_.Allow(spec_.flagsIY + 9, 1);

  // The OS's CALL: the return address on the stack.
  const std::uint16_t sp = kInitialSP - 2;
  memory_.Load(sp, {kReturnAddress & 0xFF, kReturnAddress >> 8});
  z80ex_set_reg(cpu_, regSP, sp);
  z80ex_set_reg(cpu_, regPC, spec_.userMem);
  z80ex_set_reg(cpu_, regIY, spec_.flagsIY);
  z80ex_set_reg(cpu_, regIM, 1);
  z80ex_set_reg(cpu_, regIFF1, 1);
  z80ex_set_reg(cpu_, regIFF2, 1);

  const std::uint64_t windowEnd = std::min(options.windowEnd, maxUnits);
  const std::uint64_t windowStart = std::min(options.windowStart, windowEnd);
  lcd_.Reset(options.lcdMinGap * static_cast<int>(kTicksPerUnit), windowStart * kTicksPerUnit,
             windowEnd * kTicksPerUnit, spec_.lcdBusyFlag);
  std::vector<KeyPress> keys = options.keys;
  for (KeyPress& k : keys) {
    k.pressAt = std::min(k.pressAt, UINT64_MAX / 16) * kTicksPerUnit;
    k.releaseAt = std::min(k.releaseAt, UINT64_MAX / 16) * kTicksPerUnit;
  }
  keypad_.Reset(options.keypadSettle * static_cast<int>(kTicksPerUnit), std::move(keys));
  if (spec_.lcdDelayPorts)
    for (int i = 0; i < 4; ++i)
      lcdDelayInitial_[i] = static_cast<std::uint8_t>(options.lcdDelay[i] >= 0 ? options.lcdDelay[i]
                                                                               : spec_.lcdDelay[i]);
  lcdDelay_ = lcdDelayInitial_;
  crystal_.Reset(static_cast<std::uint64_t>(kTickHz));
  interrupts_.Reset(spec_, options.timerHz > 0 ? options.timerHz : spec_.timerHz, kTickHz,
                    port04Initial_);
}

Machine::~Machine() {
  z80ex_destroy(cpu_);
}

void Machine::SetSpeed(std::uint8_t value) {
  port20_ = value & 3;
  ticksPerT_ = port20_ == 0 ? kTicksPerUnit : kTicksPerFastTState;
}

bool Machine::IsStandIn(std::uint16_t pc) const {
  return pc >= kInterruptVector && pc < kInterruptVector + kInterruptHandler.size();
}

bool Machine::Stop(EndReason reason, const std::string& error) {
  result_.reason = reason;
  result_.error = error;
  return false;
}

void Machine::LcdBusyQuick() {
  ++busyQuickCalls_;
  now_ = std::max(now_ + kLcdBusyQuickTStates * ticksPerT_, lcd_.ReadyAt());
  const std::uint16_t sp = z80ex_get_reg(cpu_, regSP);
  const std::uint16_t back = memory_.Read(sp) | memory_.Read((sp + 1) & 0xFFFF) << 8;
  z80ex_set_reg(cpu_, regSP, (sp + 2) & 0xFFFF);
  z80ex_set_reg(cpu_, regPC, back);
}

bool Machine::Step() {
  const bool boundary = z80ex_last_op_type(cpu_) == 0;  // not inside a prefixed opcode
  const std::uint16_t pc = z80ex_get_reg(cpu_, regPC);
  if (boundary) {
    if (pc == kReturnAddress) return Stop(EndReason::Returned);
    if (spec_.lcdBusyQuick && pc == kLcdBusyQuick) {
      LcdBusyQuick();
      return true;
    }
    if (!memory_.IsRam(pc) && !IsStandIn(pc)) {
      std::string name;
      for (const RomCall& call : kRomCalls)
        if (spec_.model == Model::TI83 && call.address == pc)
          name = std::string(" (") + call.name + ")";
      for (const RomCall& call : kPlusRomCalls)
        if (spec_.model != Model::TI83 && call.address == pc)
          name = std::string(" (") + call.name + ")";
      return Stop(EndReason::Error, "unsupported ROM call to " + Hex4(pc) + name);
    }
    if (spec_.noCodeAboveC000 && pc >= 0xC000)
      return Stop(EndReason::Error, "code runs at " + Hex4(pc) + ": the " + spec_.name +
                                        " runs no code at C000h or above, it locks up");
    instructionPc_ = pc;
  }

  interrupts_.Advance(now_);
  const bool iff1 = z80ex_get_reg(cpu_, regIFF1) != 0;
  if (boundary && interrupts_.Pending() && z80ex_int_possible(cpu_)) {
    if (z80ex_get_reg(cpu_, regIM) == 1 && z80ex_get_reg(cpu_, regIY) != spec_.flagsIY)
      return Stop(EndReason::Error, "the OS interrupt handler (IM 1) would run with IY = " +
                                        Hex4(z80ex_get_reg(cpu_, regIY)));
    stepStart_ = now_;
    stepTicksPerT_ = ticksPerT_;
    const int t = z80ex_int(cpu_);
    if (t > 0) {
      now_ += t * stepTicksPerT_;
      ++interruptsTaken_;
      return true;
    }
  }

  if (z80ex_doing_halt(cpu_)) {
    if (!iff1 || !interrupts_.TimerEnabled())
      return Stop(EndReason::Error,
                  "HALT at " + Hex4(pc) + " with no interrupt to wake it: the calculator hangs");
    if (!interrupts_.Pending() && interrupts_.NextTick() > now_) {
      // Nothing happens until the timer ticks.
      now_ = std::min(interrupts_.NextTick(), maxTicks_);
      return true;
    }
  }

  stepStart_ = now_;
  stepTicksPerT_ = ticksPerT_;
  now_ += z80ex_step(cpu_) * stepTicksPerT_;
  return true;
}

RunResult Machine::Run() {
  // Bounded slices: run up to a slice end, then look again.
  constexpr std::uint64_t kSlice = 60'000 * kTicksPerUnit;
  bool running = true;
  while (running && now_ < maxTicks_) {
    const std::uint64_t sliceEnd = std::min(now_ + kSlice, maxTicks_);
    while (running && now_ < sliceEnd) running = Step();
  }
  if (running) {
    // One last look: a program that returned exactly at the budget returned.
    if (z80ex_get_reg(cpu_, regPC) == kReturnAddress && z80ex_last_op_type(cpu_) == 0)
      Stop(EndReason::Returned);
    else
      Stop(EndReason::TimedOut);
  }

  lcd_.Finish(now_);
  result_.endTState = ToUnits(now_);
  result_.lcdViolations = lcd_.Violations();
  if (lcd_.TightestGap() != UINT64_MAX) result_.lcdTightestGap = ToUnits(lcd_.TightestGap());
  result_.lcdForbiddenCommands = lcd_.ForbiddenCommands();
  result_.lcdStatusReads = lcd_.StatusReads();
  result_.lcdBusyQuickCalls = busyQuickCalls_;
  result_.absentPortWrites = absentPortWrites_;
  result_.keypadEarlyReads = keypad_.EarlyReads();
  result_.interruptsTaken = interruptsTaken_;
  result_.strayWriteCount = memory_.StrayCount();
  result_.strayWrites = memory_.Strays();
  for (StrayWrite& s : result_.strayWrites) s.tState = ToUnits(s.tState);
  for (std::uint64_t t : lcd_.TopLeftWrites()) result_.planeStarts.push_back(ToUnits(t));
  const std::uint64_t end = ToUnits(now_);
  result_.windowStart = std::min(options_.windowStart, end);
  result_.windowEnd = std::min(options_.windowEnd, end);
  // Dark time to the nearest T-state at 6 MHz.
  for (std::uint64_t ticks : lcd_.DarkTime())
    result_.darkTStates.push_back((ticks + kTicksPerUnit / 2) / kTicksPerUnit);
  result_.exit = CollectExitState();
  return result_;
}

ExitState Machine::CollectExitState() const {
  ExitState s;
  s.model = spec_.model;
  s.iy = z80ex_get_reg(cpu_, regIY);
  s.sp = z80ex_get_reg(cpu_, regSP);
  s.interruptMode = z80ex_get_reg(cpu_, regIM);
  s.iff1 = z80ex_get_reg(cpu_, regIFF1) != 0;
  s.port03 = interrupts_.Port03();
  s.port04 = interrupts_.Port04();
  s.port04Initial = port04Initial_;
  s.port06 = memory_.BankPort(6);
  s.port07 = memory_.BankPort(7);
  s.port06Initial = spec_.port06;
  s.port07Initial = spec_.port07;
  s.port20 = port20_;
  s.port20Initial = port20Initial_;
  s.lcdDelay = lcdDelay_;
  s.lcdDelayInitial = lcdDelayInitial_;
  for (int k = 0; k < CrystalTimers::kCount; ++k) {
    s.timerOnOff[k] = crystal_.OnOff(k);
    s.timerLoop[k] = crystal_.Loop(k);
  }
  s.onInterruptFlag = (memory_.Read(spec_.flagsIY + 9) & 0x10) != 0;
  s.lcd8Bit = lcd_.EightBit();
  s.lcdRowIncrement = lcd_.RowCounter() && lcd_.Increment();
  s.lcdOn = lcd_.On();
  s.lcdStartRow = lcd_.StartRow();
  s.lcdContrast = lcd_.Contrast();
  s.screenClear = true;
  for (int y = 0; y < kScreenHeight; ++y)
    for (int x = 0; x < kScreenWidth; ++x)
      if (lcd_.VisibleDark(x, y)) {
        s.screen[y * 12 + x / 8] |= 0x80 >> (x % 8);
        s.screenClear = false;
      }
  s.spBalanced = s.sp == kInitialSP;
  return s;
}

std::uint8_t Machine::ReadPort02() const {
  // Bit 1: the LCD is ready. The SE and 84+ clear it for the driver's delay
  // only at 15 MHz; at 6 MHz it always reads set (WikiTI "83Plus:Ports:02").
  const bool ready = !(spec_.speedPort && port20_ != 0 && lcd_.Busy(Now()));
  return spec_.port02 | (ready ? 0x02 : 0x00);
}

void Machine::LcdWaitStates() {
  // WikiTI "83Plus:Ports:29": one port per speed, bits 2-7 the delay.
  if (spec_.lcdDelayPorts) z80ex_w_states(cpu_, lcdDelay_[port20_] >> 2);
}

Z80EX_BYTE Machine::MemRead(Z80EX_CONTEXT*, Z80EX_WORD addr, int, void* self) {
  return static_cast<Machine*>(self)->memory_.Read(addr);
}

void Machine::MemWrite(Z80EX_CONTEXT*, Z80EX_WORD addr, Z80EX_BYTE value, void* self) {
  Machine& m = *static_cast<Machine*>(self);
  m.memory_.Write(addr, value, m.instructionPc_, m.Now());
}

Z80EX_BYTE Machine::PortRead(Z80EX_CONTEXT*, Z80EX_WORD port, void* self) {
  Machine& m = *static_cast<Machine*>(self);
  const bool plus = m.spec_.banked;
  const std::uint8_t p = port & 0xFF;
  if (p >= 0x10 && p <= 0x13) m.LcdWaitStates();
  if (CrystalTimers::IsTimerPort(p))
    return m.spec_.crystalTimers ? m.crystal_.Read(p, m.Now()) : 0xFF;
  if (p >= 0x29 && p <= 0x2C) return m.spec_.lcdDelayPorts ? m.lcdDelay_[p - 0x29] : 0xFF;
  switch (p) {
    case 0x01:
      return m.keypad_.Read(m.Now());
    case 0x02:
      return plus ? m.ReadPort02() : 0xFF;
    case 0x03:
      return m.interrupts_.ReadPort03();
    case 0x04:
      return m.interrupts_.ReadPort04();
    case 0x06:
    case 0x07:
      return plus ? m.memory_.BankPort(port & 0xFF) : 0xFF;
    case 0x10:
      return m.lcd_.ReadStatus(m.Now());
    case 0x11:
      return m.lcd_.ReadData(m.Now());
    case 0x20:
      return m.spec_.speedPort ? m.port20_ : 0xFF;
    default:
      return 0xFF;
  }
}

void Machine::PortWrite(Z80EX_CONTEXT*, Z80EX_WORD port, Z80EX_BYTE value, void* self) {
  Machine& m = *static_cast<Machine*>(self);
  const std::uint8_t p = port & 0xFF;
  if (p >= 0x10 && p <= 0x13) m.LcdWaitStates();
  if (CrystalTimers::IsTimerPort(p)) {
    if (m.spec_.crystalTimers)
      m.crystal_.Write(p, value, m.Now());
    else
      ++m.absentPortWrites_;
    return;
  }
  if (p >= 0x29 && p <= 0x2C) {
    if (m.spec_.lcdDelayPorts)
      m.lcdDelay_[p - 0x29] = value;
    else
      ++m.absentPortWrites_;
    return;
  }
  switch (p) {
    case 0x01:
      m.keypad_.WriteGroups(value, m.Now());
      break;
    case 0x02:
      m.interrupts_.WritePort02(value);
      break;
    case 0x03:
      m.interrupts_.WritePort03(value);
      break;
    case 0x04:
      m.interrupts_.WritePort04(value);
      break;
    case 0x06:
    case 0x07:
      m.memory_.WriteBankPort(port & 0xFF, value);
      break;
    case 0x10:
      m.lcd_.WriteCommand(value, m.Now());
      break;
    case 0x11:
      m.lcd_.WriteData(value, m.Now());
      break;
    case 0x20:
      // The new speed counts from the next instruction.
      if (m.spec_.speedPort)
        m.SetSpeed(value);
      else
        ++m.absentPortWrites_;
      break;
    default:
      break;
  }
}

Z80EX_BYTE Machine::IntRead(Z80EX_CONTEXT*, void* self) {
  return static_cast<Machine*>(self)->options_.im2Bus;
}

}  // namespace ti83
