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

struct RomCall {
  std::uint16_t address;
  const char* name;
};
constexpr RomCall kRomCalls[] = {
    {0x4755, "_ClrLCDFull"},  {0x475D, "_ClrScrnFull"}, {0x4765, "_ClrTxtShd"},
    {0x4775, "_HomeUp"},      {0x4014, "_GetCSC"},      {0x4B9C, "_GrBufCpy"},
    {0x4795, "_runIndicOff"}, {0x4791, "_runIndicOn"},  {0x4066, "_lcd_busy"},
};

std::string Hex4(unsigned value) {
  char text[8];
  std::snprintf(text, sizeof text, "%04Xh", value & 0xFFFF);
  return text;
}

}  // namespace

Machine::Machine(const std::vector<std::uint8_t>& program, const RunOptions& options)
    : options_(options) {
  cpu_ =
      z80ex_create(MemRead, this, MemWrite, this, PortRead, this, PortWrite, this, IntRead, this);

  memory_.Reset();
  memory_.Load(kInterruptVector, kInterruptHandler);
  memory_.Load(kReturnAddress, {0x76});  // never runs: reaching it ends the run
  memory_.Load(kUserMem, program);
  // What a program may write: itself, the stack, the scratch buffers, and the
  // flag byte (IY+9) that it must leave with onInterrupt clear.
  memory_.Allow(kUserMem, program.size());
  // The hardware stack below the OS's own frame; the return address may be
  // popped and pushed again.
  memory_.Allow(0xFE6F, kInitialSP - 0xFE6F);
  memory_.Allow(0x8E29, 768);  // plotSScreen
  memory_.Allow(0x8265, 768);  // saveSScreen
  memory_.Allow(0x858F, 531);  // statVars
  memory_.Allow(0x80C9, 128);  // textShadow
  memory_.Allow(kFlagsIY + 9, 1);

  // The OS's CALL: the return address on the stack.
  const std::uint16_t sp = kInitialSP - 2;
  memory_.Load(sp, {kReturnAddress & 0xFF, kReturnAddress >> 8});
  z80ex_set_reg(cpu_, regSP, sp);
  z80ex_set_reg(cpu_, regPC, kUserMem);
  z80ex_set_reg(cpu_, regIY, kFlagsIY);
  z80ex_set_reg(cpu_, regIM, 1);
  z80ex_set_reg(cpu_, regIFF1, 1);
  z80ex_set_reg(cpu_, regIFF2, 1);

  const std::uint64_t windowEnd = std::min(options.windowEnd, options.maxTStates);
  lcd_.Reset(options.lcdMinGap, options.windowStart, windowEnd);
  keypad_.Reset(options.keypadSettle, options.keys);
  interrupts_.Reset(options.timerHz, kClockHz, options.port04);
}

Machine::~Machine() {
  z80ex_destroy(cpu_);
}

bool Machine::IsStandIn(std::uint16_t pc) const {
  return pc >= kInterruptVector && pc < kInterruptVector + kInterruptHandler.size();
}

bool Machine::Stop(EndReason reason, const std::string& error) {
  result_.reason = reason;
  result_.error = error;
  return false;
}

bool Machine::Step() {
  const bool boundary = z80ex_last_op_type(cpu_) == 0;  // not inside a prefixed opcode
  const std::uint16_t pc = z80ex_get_reg(cpu_, regPC);
  if (boundary) {
    if (pc == kReturnAddress) return Stop(EndReason::Returned);
    if (pc < Memory::kRamStart && !IsStandIn(pc)) {
      std::string name;
      for (const RomCall& call : kRomCalls)
        if (call.address == pc) name = std::string(" (") + call.name + ")";
      return Stop(EndReason::Error, "unsupported ROM call to " + Hex4(pc) + name);
    }
    instructionPc_ = pc;
  }

  interrupts_.Advance(now_);
  const bool iff1 = z80ex_get_reg(cpu_, regIFF1) != 0;
  if (boundary && interrupts_.Pending() && z80ex_int_possible(cpu_)) {
    if (z80ex_get_reg(cpu_, regIM) == 1 && z80ex_get_reg(cpu_, regIY) != kFlagsIY)
      return Stop(EndReason::Error, "the OS interrupt handler (IM 1) would run with IY = " +
                                        Hex4(z80ex_get_reg(cpu_, regIY)));
    stepStart_ = now_;
    const int t = z80ex_int(cpu_);
    if (t > 0) {
      now_ += t;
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
      now_ = std::min(interrupts_.NextTick(), options_.maxTStates);
      return true;
    }
  }

  stepStart_ = now_;
  now_ += z80ex_step(cpu_);
  return true;
}

RunResult Machine::Run() {
  // Bounded slices: run up to a slice end, then look again.
  constexpr std::uint64_t kSlice = 60'000;
  bool running = true;
  while (running && now_ < options_.maxTStates) {
    const std::uint64_t sliceEnd = std::min(now_ + kSlice, options_.maxTStates);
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
  result_.endTState = now_;
  result_.lcdViolations = lcd_.Violations();
  result_.lcdForbiddenCommands = lcd_.ForbiddenCommands();
  result_.keypadEarlyReads = keypad_.EarlyReads();
  result_.interruptsTaken = interruptsTaken_;
  result_.strayWriteCount = memory_.StrayCount();
  result_.strayWrites = memory_.Strays();
  result_.planeStarts = lcd_.TopLeftWrites();
  result_.windowStart = options_.windowStart;
  result_.windowEnd = std::min(options_.windowEnd, now_);
  result_.darkTStates = lcd_.DarkTime();
  result_.exit = CollectExitState();
  return result_;
}

ExitState Machine::CollectExitState() const {
  ExitState s;
  s.iy = z80ex_get_reg(cpu_, regIY);
  s.sp = z80ex_get_reg(cpu_, regSP);
  s.interruptMode = z80ex_get_reg(cpu_, regIM);
  s.iff1 = z80ex_get_reg(cpu_, regIFF1) != 0;
  s.port03 = interrupts_.Port03();
  s.port04 = interrupts_.Port04();
  s.port04Initial = options_.port04;
  s.onInterruptFlag = (memory_.Read(kFlagsIY + 9) & 0x10) != 0;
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

Z80EX_BYTE Machine::MemRead(Z80EX_CONTEXT*, Z80EX_WORD addr, int, void* self) {
  return static_cast<Machine*>(self)->memory_.Read(addr);
}

void Machine::MemWrite(Z80EX_CONTEXT*, Z80EX_WORD addr, Z80EX_BYTE value, void* self) {
  Machine& m = *static_cast<Machine*>(self);
  m.memory_.Write(addr, value, m.instructionPc_, m.Now());
}

Z80EX_BYTE Machine::PortRead(Z80EX_CONTEXT*, Z80EX_WORD port, void* self) {
  Machine& m = *static_cast<Machine*>(self);
  switch (port & 0xFF) {
    case 0x01:
      return m.keypad_.Read(m.Now());
    case 0x03:
      return m.interrupts_.ReadPort03();
    case 0x04:
      return m.interrupts_.ReadPort04();
    case 0x10:
      return m.lcd_.ReadStatus(m.Now());
    case 0x11:
      return m.lcd_.ReadData(m.Now());
    default:
      return 0xFF;
  }
}

void Machine::PortWrite(Z80EX_CONTEXT*, Z80EX_WORD port, Z80EX_BYTE value, void* self) {
  Machine& m = *static_cast<Machine*>(self);
  switch (port & 0xFF) {
    case 0x01:
      m.keypad_.WriteGroups(value, m.Now());
      break;
    case 0x03:
      m.interrupts_.WritePort03(value);
      break;
    case 0x04:
      m.interrupts_.WritePort04(value);
      break;
    case 0x10:
      m.lcd_.WriteCommand(value, m.Now());
      break;
    case 0x11:
      m.lcd_.WriteData(value, m.Now());
      break;
    default:
      break;
  }
}

Z80EX_BYTE Machine::IntRead(Z80EX_CONTEXT*, void* self) {
  return static_cast<Machine*>(self)->options_.im2Bus;
}

}  // namespace ti83
