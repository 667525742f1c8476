// The calculators the machine model can be: one table row per machine. The
// devices are shared; each takes its figures (addresses, port values, rates)
// from the row of the machine it is part of.
//
// Sources of the figures: WikiTI's "83Plus:Ports" pages (02, 03, 04, 06, 07,
// 10, 20), TI's "TI-83 Plus Developer Guide" (userMem, IY, LCD_BUSY_QUICK at
// 000Bh), the TI-83 Plus system include file (RAM areas), and, for the TI-83,
// TI's ti83asm.inc.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <span>
#include <string>

namespace ti83 {

// The key of each row below; nothing outside the table tests it.
enum class Model { TI83, TI83Plus, TI84Plus };

// The screen every member shows. The machine model keeps its own copy of the
// size, apart from calcfile's, on purpose: it checks what calcfile writes.
inline constexpr int kScreenWidth = 96;
inline constexpr int kScreenHeight = 64;
inline constexpr int kScreenBytes = kScreenWidth / 8 * kScreenHeight;  // 12 bytes a row

// How the OS runs a program sent from a computer.
enum class ProgramForm {
  HexSend9,     // TI-83: hexadecimal text decoded by `Send(9prgm`
  AsmCompiled,  // TI-83 Plus family: BB 6D, then machine code run by `Asm(prgm`
};

// An OS entry a program might call, named in the error when one does.
struct RomCall {
  std::uint16_t address;
  const char* name;
};

// A stretch of memory a program may write while it runs.
struct MemoryRange {
  std::uint16_t first = 0;
  std::uint16_t length = 0;
};

struct MachineSpec {
  Model model;
  const char* name;  // "TI-83", "TI-83 Plus", "TI-84 Plus"
  const char* id;    // "ti83", "ti83plus", "ti84plus"
  ProgramForm form;

  std::uint16_t userMem;  // where the program runs
  std::uint16_t flagsIY;  // the OS flag table IY must point at
  // Bit 4 of (IY+9) is onInterrupt on every member (ERR:BREAK if left set).

  // Memory map. On the TI-83 0000-7FFF is ROM and 8000-FFFF RAM; on the Plus
  // family 0000-3FFF is flash page 0, 4000-7FFF the page of port 06, 8000-BFFF
  // the page of port 07, C000-FFFF RAM page 0.
  bool bankPorts;              // ports 06h/07h choose the pages at 4000h and 8000h
  std::uint8_t ramPageBit;     // the bit of ports 06/07 that selects RAM
  std::uint8_t ramPageMask;    // bits that choose the RAM page
  std::uint8_t flashPageMask;  // bits that choose the flash page
  int ramPages;                // 16 KB pages
  std::uint8_t port06;         // the OS's banks while a program runs
  std::uint8_t port07;
  bool noCodeAboveC000;  // the hardware stops code running at C000h-FFFFh

  // Ports.
  std::uint8_t port02;      // status read; bit 1 (LCD ready) is added live, so FFh reads FFh
  bool speedPort;           // port 20h: 0 = 6 MHz, 1-3 = 15 MHz
  bool lcdBusyFlag;         // port 10h bit 7 tells when the driver is busy
  bool lcdBusyQuick;        // OS entry 000Bh (LCD_BUSY_QUICK) exists
  bool port03ReadsMask;     // a read of port 03 gives the mask written
  bool port02Acknowledges;  // a 0 in bit 1 written to port 02 acknowledges timer 1
  double timerHz;           // timer 1 at the OS's setting
  std::uint8_t port04;      // the OS's port 04 value

  // The hardware LCD delay of ports 29h-2Ch, one port per CPU speed (port 20h
  // at 0-3). Bits 2-7 of the port for the current speed are extra T-states on
  // every access to ports 10h-13h (WikiTI "83Plus:Ports:29"; TilEm models them
  // so). lcdDelay holds the values the OS leaves; lcdDelayPorts false: the
  // ports are absent and accesses have no wait states.
  bool lcdDelayPorts;
  std::uint8_t lcdDelay[4];
  // The three crystal timers of ports 30h-38h, counting from a 32768 Hz
  // crystal (WikiTI "83Plus:Ports:30"; M. Vincent, "rtc.txt").
  bool crystalTimers;

  // The OS entries known by name.
  std::span<const RomCall> romCalls;

  // Scratch RAM the OS lets a program use while it runs.
  MemoryRange scratch[5];
  std::size_t scratchCount;
};

// Every row, in the order TI-83, TI-83 Plus, TI-84 Plus.
std::span<const MachineSpec> Machines();
// The row of a machine.
const MachineSpec& Spec(Model model);
// The first row that runs programs of a form: the one a file of that form
// runs on unless another is asked for.
const MachineSpec& FirstMachine(ProgramForm form);
// The row whose id is given ("ti83", "ti83plus", "ti84plus"); nullptr if unknown.
const MachineSpec* SpecFromId(const std::string& id);
// Ports 29h-2Ch with the wait-state bits (2-7) of the OS's values times
// factor, at most 63 (0: no wait states, 2: twice the OS's), bits 0-1 kept.
std::array<int, 4> ScaledLcdDelay(const MachineSpec& spec, int factor);

// The LCD driver's minimum gap between accesses, as wall time in T-states at
// 6 MHz: 10 microseconds (WikiTI "83Plus:Ports:10": 60 T-states at 6 MHz,
// about 150 at 15 MHz). The slow setting doubles it, for LCD controllers that
// are slower than the datasheet's figure, with margin.
inline constexpr int kLcdGapNormal = 60;
inline constexpr int kLcdGapSlow = 120;

}  // namespace ti83
