// A machine model of the TI-83 and of the TI-83 Plus family (TI-83 Plus,
// TI-84 Plus): a Z80 (libz80ex), stand-in ROM or flash, RAM (in 16 KB banks on
// the Plus family), the T6A04 LCD driver, the keypad matrix, the timer
// interrupt and, on the TI-84 Plus, the CPU speed port. It runs a program the
// way the OS does: a .83p file's hexadecimal text is decoded to 9327h as by
// `Send(9prgm`; a .8xp file's machine code after BB 6D is copied to 9D95h as
// by `Asm(prgm`; then the code is CALLed with the registers and ports the OS
// leaves. The machine's figures come from its row in models.h.
//
// The model watches what a program does to the calculator: LCD accesses that
// come too soon, writes outside the memory it may use, calls into the ROM,
// and the state it leaves behind.
//
// Time: every time in this interface (budgets, windows, results) is wall
// time counted in T-states at 6 MHz (kClockHz), whatever speed the CPU runs
// at. On a TI-84 Plus at 15 MHz the CPU does 2.5 T-states in one of them.
//
// One Calculator object owns the whole machine; there are no globals, so
// several calculators can run side by side.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "calcfile/result.h"
#include "ti83model/models.h"

namespace ti83 {

inline constexpr double kClockHz = 6'000'000.0;        // the time unit: T-states at 6 MHz a second
inline constexpr std::uint16_t kInitialSP = 0xFFF8;    // SP before the OS's CALL
inline constexpr std::uint16_t kStackBottom = 0xFE6F;  // the lowest byte the stack may use
inline constexpr std::uint16_t kReturnAddress = 0x0080;  // sentinel the CALL returns to

// Keys the model can press: group FDh (Enter .. Clear) and group FEh (arrows).
enum class Key { Enter, Add, Subtract, Multiply, Divide, Power, Clear, Down, Left, Right, Up };

// The keypad group mask (a 0 bit selects the group) and the bit of a key.
int KeyGroup(Key key);
int KeyBit(Key key);
// "enter", "clear", "up", "down", "left", "right", "add", ... ; false if unknown.
bool KeyFromName(const std::string& name, Key* key);
const char* KeyName(Key key);
// The names of every key, in the keypad's order.
std::vector<std::string> KeyNames();

// A key held down from pressAt up to (not including) releaseAt, in T-states.
struct KeyPress {
  Key key = Key::Enter;
  std::uint64_t pressAt = 0;
  std::uint64_t releaseAt = 0;
};

struct RunOptions {
  // A machine that runs the loaded file's form; none: the first that does
  // (Calculator::DefaultModel).
  std::optional<Model> model;
  // Port 20h as the OS leaves it (TI-84 Plus only): 0 runs the CPU at 6 MHz,
  // 1-3 at 15 MHz.
  int cpuSpeed = 0;
  std::uint64_t maxTStates = 60 * 6'000'000ull;  // the budget: 60 s
  // Wall time the LCD driver needs between accesses, in T-states at 6 MHz:
  // 60 is 10 us, 150 CPU T-states at 15 MHz. kLcdGapSlow for a slow driver.
  int lcdMinGap = kLcdGapNormal;
  // Ports 29h-2Ch (the LCD's wait states) as the OS leaves them, on a machine
  // that has them; -1: the machine's own (ScaledLcdDelay for others).
  std::array<int, 4> lcdDelay = {-1, -1, -1, -1};
  int keypadSettle = 12;       // T-states between a group write and a valid read
  double timerHz = 0;          // timer interrupt rate; 0: the machine's own
  std::uint8_t im2Bus = 0xFF;  // data bus byte seen by an IM 2 acknowledge
  int port04 = -1;             // the value the OS leaves in port 04; -1: the machine's own
  std::vector<KeyPress> keys;  // the key schedule
  // Window of the dark-fraction integration, in T-states. windowEnd is clipped
  // to the end of the run.
  std::uint64_t windowStart = 0;
  std::uint64_t windowEnd = UINT64_MAX;
};

enum class EndReason {
  Returned,  // the program RETurned to the sentinel
  TimedOut,  // the budget ran out first: the program never ended
  Error,     // unsupported ROM call, HALT that never wakes, ...
};

// A memory write outside the program, the stack below the OS's frame
// (kStackBottom up to the return address at kInitialSP - 1), the machine's
// scratch buffers (MachineSpec::scratch) and the flag byte (IY+9). The watch
// follows the RAM page, so a bank switch does not hide a write. Writes to ROM
// or flash are strays too (and change nothing).
struct StrayWrite {
  std::uint16_t address = 0;  // the CPU's address
  std::uint8_t value = 0;
  std::uint16_t pc = 0;  // the instruction that wrote
  std::uint64_t tState = 0;
};

// The calculator as the program left it.
struct ExitState {
  Model model{};  // the machine that ran
  std::uint16_t iy = 0;
  std::uint16_t sp = 0;
  int interruptMode = 0;
  bool iff1 = false;
  std::uint8_t port03 = 0;         // last value written to port 03
  std::uint8_t port04 = 0;         // last value written to port 04
  std::uint8_t port04Initial = 0;  // the value the OS left there
  // Memory banks (TI-83 Plus family): ports 06h and 07h, and what the OS left.
  std::uint8_t port06 = 0;
  std::uint8_t port07 = 0;
  std::uint8_t port06Initial = 0;
  std::uint8_t port07Initial = 0;
  // CPU speed (TI-84 Plus): port 20h, and what the OS left.
  std::uint8_t port20 = 0;
  std::uint8_t port20Initial = 0;
  // LCD delay (ports 29h-2Ch) and crystal timers (on/off and loop control of
  // each, ports 30h + 3k and 31h + 3k): SE and TI-84 Plus.
  std::array<std::uint8_t, 4> lcdDelay{};
  std::array<std::uint8_t, 4> lcdDelayInitial{};
  std::array<std::uint8_t, 3> timerOnOff{};
  std::array<std::uint8_t, 3> timerLoop{};
  bool onInterruptFlag = false;  // bit 4 of (IY+9), read at 8570h
  bool lcd8Bit = false;
  bool lcdRowIncrement = false;  // the driver's auto mode is 05 (row increment)
  bool lcdOn = false;
  int lcdStartRow = 0;
  int lcdContrast = 0;
  bool screenClear = false;                         // every visible pixel is light
  std::array<std::uint8_t, kScreenBytes> screen{};  // the visible picture, 12 bytes a row
  bool spBalanced = false;                          // SP back at kInitialSP after the return

  // What differs from the state the OS expects back, one line each; empty when
  // the calculator was left sound. Meaningful for a run that returned.
  std::vector<std::string> Problems() const;
};

struct RunResult {
  EndReason reason = EndReason::Error;
  std::uint64_t endTState = 0;
  std::string error;  // set when reason is Error

  int lcdViolations = 0;  // accesses sooner than lcdMinGap after the last one
  // The shortest time between two LCD accesses, in T-states at 6 MHz rounded
  // down; 0 with fewer than two accesses.
  std::uint64_t lcdTightestGap = 0;
  int lcdForbiddenCommands = 0;  // commands 08h-1Fh
  // Reads of the LCD status (port 10h). The Plus family's later drivers do not
  // keep the busy flag, and some lose their address when the status is read.
  int lcdStatusReads = 0;
  int lcdBusyQuickCalls = 0;  // CALLs of the OS entry 000Bh (LCD_BUSY_QUICK)
  // Writes to a port the machine does not have (20h, 29h-2Ch and 30h-38h on
  // the TI-83 Plus, where they are shadows of other ports).
  int absentPortWrites = 0;
  int keypadEarlyReads = 0;  // reads sooner than keypadSettle after a group write
  int interruptsTaken = 0;
  int strayWriteCount = 0;
  std::vector<StrayWrite> strayWrites;  // the first 100 of them

  ExitState exit;

  // T-state of every data write to the visible top-left byte (column 0 of the
  // row shown at the top). A program that writes one full screen per plane
  // starts a plane at each of them; a program that clears the screen on its
  // way out adds one last entry that starts no plane.
  std::vector<std::uint64_t> planeStarts;

  // The integration window actually used, and each visible pixel's dark time
  // within it (row after row, 96 a row).
  std::uint64_t windowStart = 0;
  std::uint64_t windowEnd = 0;
  std::vector<std::uint64_t> darkTStates;

  // Fraction 0..1 of the window during which pixel (x, y) was dark.
  double DarkFraction(int x, int y) const;
};

// Minimum, median and maximum of the intervals between successive entries.
struct PeriodStats {
  std::size_t count = 0;  // number of intervals
  std::uint64_t min = 0;
  std::uint64_t median = 0;
  std::uint64_t max = 0;
};
PeriodStats IntervalStats(const std::vector<std::uint64_t>& times);

class Calculator {
 public:
  Calculator();
  ~Calculator();
  Calculator(const Calculator&) = delete;
  Calculator& operator=(const Calculator&) = delete;

  // Checks a .83p or .8xp file (signature, lengths, a program variable,
  // checksum) and takes its machine code: a .83p file's hexadecimal text is
  // decoded like `Send(9prgm`, a .8xp file's bytes after BB 6D are taken like
  // `Asm(prgm`. On failure says why and keeps no program.
  calcfile::Status LoadProgramFile(const std::vector<std::uint8_t>& file);
  // Reads the file from disk first.
  calcfile::Status LoadProgramPath(const std::string& path);

  // The decoded machine code (empty before a successful load).
  const std::vector<std::uint8_t>& Program() const { return program_; }
  // How the loaded file runs, and the first machine that runs it (TI-83 for
  // a .83p file, TI-83 Plus for a .8xp file).
  ProgramForm Form() const { return form_; }
  Model DefaultModel() const;

  // Runs the loaded program from a fresh machine of options.model: RAM
  // cleared, the program at the machine's userMem, IY at its flag table, IM 1
  // with interrupts on, port 03 = 0Bh, ports 04, 06, 07 and 20 as the OS
  // leaves them, the LCD in 8-bit mode with row auto-increment, showing a
  // clear screen. Runs until the program returns, fails or the budget runs
  // out. A machine that cannot run the loaded form ends at once with Error.
  RunResult Run(const RunOptions& options);

 private:
  std::vector<std::uint8_t> program_;
  ProgramForm form_ = ProgramForm::HexSend9;
};

}  // namespace ti83
