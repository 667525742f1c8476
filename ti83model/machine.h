// The machine wired together "like on a breadboard": the Z80 of libz80ex with
// memory, the LCD driver, the keypad and the interrupt ports on its buses,
// one clock in T-states for all of them.
#pragma once

#include <z80ex/z80ex.h>

#include <cstdint>
#include <string>
#include <vector>

#include "ti83model/calculator.h"
#include "ti83model/interrupts.h"
#include "ti83model/keypad.h"
#include "ti83model/lcd.h"
#include "ti83model/memory.h"

namespace ti83 {

class Machine {
 public:
  // Builds the calculator as `Send(9prgm` leaves it, just after the CALL.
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
  std::uint64_t Now() const { return stepStart_ + z80ex_op_tstate(cpu_); }
  bool IsStandIn(std::uint16_t pc) const;
  ExitState CollectExitState() const;

  static Z80EX_BYTE MemRead(Z80EX_CONTEXT*, Z80EX_WORD addr, int m1, void* self);
  static void MemWrite(Z80EX_CONTEXT*, Z80EX_WORD addr, Z80EX_BYTE value, void* self);
  static Z80EX_BYTE PortRead(Z80EX_CONTEXT*, Z80EX_WORD port, void* self);
  static void PortWrite(Z80EX_CONTEXT*, Z80EX_WORD port, Z80EX_BYTE value, void* self);
  static Z80EX_BYTE IntRead(Z80EX_CONTEXT*, void* self);

  RunOptions options_;
  Z80EX_CONTEXT* cpu_ = nullptr;
  Memory memory_;
  Lcd lcd_;
  Keypad keypad_;
  Interrupts interrupts_;

  std::uint64_t now_ = 0;        // T-state at the start of the current step
  std::uint64_t stepStart_ = 0;  // same, as seen by the bus callbacks
  std::uint16_t instructionPc_ = 0;
  int interruptsTaken_ = 0;
  RunResult result_;
};

}  // namespace ti83
