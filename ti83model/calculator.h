// A TI-83 machine model: a Z80 (libz80ex), 32 KB of stand-in ROM, 32 KB of RAM,
// the T6A04 LCD driver, the keypad matrix and the timer interrupt. It runs a
// program the way `Send(9prgmNAME` does: the hexadecimal text of a .83p file
// is decoded to 9327h and CALLed with the registers and ports the OS leaves.
// The model watches what a program does to the calculator: LCD accesses that
// come too soon, writes outside the memory it may use, calls into the ROM,
// and the state it leaves behind. Time is counted in T-states at 6 MHz.
//
// One Calculator object owns the whole machine; there are no globals, so
// several calculators can run side by side.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

namespace ti83 {

inline constexpr double kClockHz = 6'000'000.0;  // T-states a second
inline constexpr int kScreenWidth = 96;
inline constexpr int kScreenHeight = 64;
inline constexpr std::uint16_t kUserMem = 0x9327;        // where the decoded program runs
inline constexpr std::uint16_t kFlagsIY = 0x8567;        // the OS flag table IY points at
inline constexpr std::uint16_t kInitialSP = 0xFFF8;      // SP before the OS's CALL
inline constexpr std::uint16_t kReturnAddress = 0x0080;  // sentinel the CALL returns to

// Keys the model can press: group FDh (Enter .. Clear) and group FEh (arrows).
enum class Key { Enter, Add, Subtract, Multiply, Divide, Power, Clear, Down, Left, Right, Up };

// The keypad group mask (a 0 bit selects the group) and the bit of a key.
int KeyGroup(Key key);
int KeyBit(Key key);
// "enter", "clear", "up", "down", "left", "right", "add", ... ; false if unknown.
bool KeyFromName(const std::string& name, Key* key);
const char* KeyName(Key key);

// A key held down from pressAt up to (not including) releaseAt, in T-states.
struct KeyPress {
  Key key = Key::Enter;
  std::uint64_t pressAt = 0;
  std::uint64_t releaseAt = 0;
};

struct RunOptions {
  std::uint64_t maxTStates = 60 * 6'000'000ull;  // the budget: 60 s
  int lcdMinGap = 60;                            // T-states the LCD driver needs between accesses
  int keypadSettle = 12;                         // T-states between a group write and a valid read
  double timerHz = 110.0;                        // timer interrupt rate
  std::uint8_t im2Bus = 0xFF;                    // data bus byte seen by an IM 2 acknowledge
  std::uint8_t port04 = 0x06;                    // the value the OS leaves in port 04
  std::vector<KeyPress> keys;                    // the key schedule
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

// A memory write outside the decoded program, the stack below the OS's frame
// (FE6Fh up to the return address at kInitialSP - 1), the scratch buffers
// plotSScreen, saveSScreen, statVars and textShadow, and the flag byte (IY+9).
struct StrayWrite {
  std::uint16_t address = 0;
  std::uint8_t value = 0;
  std::uint16_t pc = 0;  // the instruction that wrote
  std::uint64_t tState = 0;
};

// The calculator as the program left it.
struct ExitState {
  std::uint16_t iy = 0;
  std::uint16_t sp = 0;
  int interruptMode = 0;
  bool iff1 = false;
  std::uint8_t port03 = 0;         // last value written to port 03
  std::uint8_t port04 = 0;         // last value written to port 04
  std::uint8_t port04Initial = 0;  // the value the OS left there
  bool onInterruptFlag = false;    // bit 4 of (IY+9), read at 8570h
  bool lcd8Bit = false;
  bool lcdRowIncrement = false;  // the driver's auto mode is 05 (row increment)
  bool lcdOn = false;
  int lcdStartRow = 0;
  int lcdContrast = 0;
  bool screenClear = false;                // every visible pixel is light
  std::array<std::uint8_t, 768> screen{};  // the visible picture, 12 bytes a row
  bool spBalanced = false;                 // SP back at kInitialSP after the return

  // What differs from the state the OS expects back, one line each; empty when
  // the calculator was left sound. Meaningful for a run that returned.
  std::vector<std::string> Problems() const;
};

struct RunResult {
  EndReason reason = EndReason::Error;
  std::uint64_t endTState = 0;
  std::string error;  // set when reason is Error

  int lcdViolations = 0;         // accesses sooner than lcdMinGap after the last one
  int lcdForbiddenCommands = 0;  // commands 08h-1Fh
  int keypadEarlyReads = 0;      // reads sooner than keypadSettle after a group write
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

  // Checks a .83p file (signature, lengths, a program variable, checksum) and
  // decodes its hexadecimal text like `Send(9prgm`. On failure returns false,
  // sets *error (if given) and keeps no program.
  bool LoadProgramFile(const std::vector<std::uint8_t>& file83p, std::string* error);
  // Reads the file from disk first.
  bool LoadProgramPath(const std::string& path, std::string* error);

  // The decoded machine code (empty before a successful load).
  const std::vector<std::uint8_t>& Program() const { return program_; }

  // Runs the loaded program from a fresh machine: RAM cleared, the program at
  // 9327h, IY = 8567h, IM 1 with interrupts on, ports 03 = 0Bh and 04 as
  // given, the LCD in 8-bit mode with row auto-increment, showing a clear
  // screen. Runs until the program returns, fails or the budget runs out.
  RunResult Run(const RunOptions& options);

 private:
  std::vector<std::uint8_t> program_;
};

}  // namespace ti83
