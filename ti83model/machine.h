// The machine wired together "like on a breadboard": the Z80 of libz80ex with
// memory, the LCD driver, the keypad and the interrupt ports on its buses,
// one clock for all of them.
//
// The clock counts ticks of 30 MHz, so that both CPU speeds are whole: a
// T-state is 5 ticks at 6 MHz and 2 ticks at 15 MHz (TI-84 Plus, port 20h
// at 1-3). The devices work in ticks; the results are converted back to
// T-states at 6 MHz.
#pragma once

#include <z80ex/z80ex.h>

#include <cstdint>
#include <string>
#include <vector>

#include "ti83model/calculator.h"
#include "ti83model/crystaltimers.h"
#include "ti83model/interrupts.h"
#include "ti83model/keypad.h"
#include "ti83model/lcd.h"
#include "ti83model/memory.h"
#include "ti83model/models.h"

namespace ti83 {

class Machine {
 public:
  static constexpr std::uint64_t kTicksPerUnit = 5;  // ticks in a T-state at 6 MHz
  static constexpr std::uint64_t kTicksPerFastTState = 2;
  static constexpr double kTickHz = kClockHz * kTicksPerUnit;

  // Builds the calculator as the OS leaves it just after its CALL of the
  // program at the machine's userMem.
  Machine(const std::vector<std::uint8_t>& program, const RunOptions& options);
  ~Machine();
  Machine(const Machine&) = delete;
  Machine& operator=(const Machine&) = delete;

  RunResult Run();

 private:
  // One instruction, or one interrupt acknowledge. Returns false when the run
  // has ended, with result_ filled in.
  bool Step();
  bool Stop(EndReason reason, const std::string& error = {});
  // The stand-in for OS entry 000Bh (LCD_BUSY_QUICK), then its RET.
  void LcdBusyQuick();
  std::uint64_t Now() const { return stepStart_ + z80ex_op_tstate(cpu_) * stepTicksPerT_; }
  bool IsStandIn(std::uint16_t pc) const;
  void SetSpeed(std::uint8_t value);
  std::uint8_t ReadPort02() const;
  // The wait states of an access to ports 10h-13h at the current speed.
  void LcdWaitStates();
  ExitState CollectExitState() const;

  static Z80EX_BYTE MemRead(Z80EX_CONTEXT*, Z80EX_WORD addr, int m1, void* self);
  static void MemWrite(Z80EX_CONTEXT*, Z80EX_WORD addr, Z80EX_BYTE value, void* self);
  static Z80EX_BYTE PortRead(Z80EX_CONTEXT*, Z80EX_WORD port, void* self);
  static void PortWrite(Z80EX_CONTEXT*, Z80EX_WORD port, Z80EX_BYTE value, void* self);
  static Z80EX_BYTE IntRead(Z80EX_CONTEXT*, void* self);

  const MachineSpec& spec_;
  RunOptions options_;
  std::uint64_t maxTicks_ = 0;
  std::uint8_t port04Initial_ = 0;
  std::uint8_t port20Initial_ = 0;
  Z80EX_CONTEXT* cpu_ = nullptr;
  Memory memory_;
  Lcd lcd_;
  Keypad keypad_;
  Interrupts interrupts_;
  CrystalTimers crystal_;
  std::array<std::uint8_t, 4> lcdDelay_{};         // ports 29h-2Ch
  std::array<std::uint8_t, 4> lcdDelayInitial_{};  // as the OS left them

  std::uint8_t port20_ = 0;                      // CPU speed
  std::uint64_t ticksPerT_ = kTicksPerUnit;      // at the current speed
  std::uint64_t stepTicksPerT_ = kTicksPerUnit;  // at the speed the current step began
  std::uint64_t now_ = 0;                        // tick at the start of the current step
  std::uint64_t stepStart_ = 0;                  // same, as seen by the bus callbacks
  std::uint16_t instructionPc_ = 0;
  int interruptsTaken_ = 0;
  int busyQuickCalls_ = 0;
  int absentPortWrites_ = 0;
  RunResult result_;
};

}  // namespace ti83
