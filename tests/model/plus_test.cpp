// The TI-83 Plus and TI-84 Plus machines: .8xp loading like `Asm(prgm`, the
// banked memory, the ports that differ from the TI-83, the LCD gap at 6 and
// 15 MHz, the LCD's wait states, the crystal timers and the OS's
// LCD_BUSY_QUICK stand-in.
#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

#include "model_support.h"
#include "ti83model/calculator.h"
#include "ti83model/crystaltimers.h"
#include "ti83model/interrupts.h"
#include "ti83model/lcd.h"
#include "ti83model/memory.h"
#include "ti83model/models.h"

namespace ti83 {
namespace {

constexpr std::uint64_t kMs = 6000;  // T-states at 6 MHz in a millisecond

std::vector<std::uint8_t> PlusFile(const std::string& program) {
  return testing::PlusProgramFile(testing::AsmCompiled(testing::AssembledProgram(program)));
}

RunResult RunPlus(const std::string& program, Model model, int cpuSpeed = 0,
                  int lcdGap = kLcdGapNormal, int waitFactor = 1) {
  Calculator calc;
  const calcfile::Status loaded = calc.LoadProgramFile(PlusFile(program));
  EXPECT_TRUE(loaded) << program << ": " << loaded.reason();
  RunOptions options;
  options.model = model;
  options.cpuSpeed = cpuSpeed;
  options.lcdMinGap = lcdGap;
  options.lcdDelay = ScaledLcdDelay(Spec(model), waitFactor);
  options.maxTStates = 200 * kMs;
  return calc.Run(options);
}

// ---- The .8xp file and the Asm( loader ------------------------------------------------

struct PlusFileCase {
  const char* what;
  std::vector<std::uint8_t> bytes;  // the program variable's bytes
  std::function<void(std::vector<std::uint8_t>&)> change;
  const char* error;  // nullptr: accepted, and the code is bytes after BB 6D
};

class PlusFileLoad : public ::testing::TestWithParam<PlusFileCase> {};

TEST_P(PlusFileLoad, AcceptsCompiledProgramsOnly) {
  const PlusFileCase& c = GetParam();
  std::vector<std::uint8_t> file = testing::PlusProgramFile(c.bytes);
  if (c.change) c.change(file);
  Calculator calc;
  const calcfile::Status loaded = calc.LoadProgramFile(file);
  if (c.error == nullptr) {
    ASSERT_TRUE(loaded) << c.what << ": " << loaded.reason();
    EXPECT_EQ(calc.Program(), std::vector<std::uint8_t>(c.bytes.begin() + 2, c.bytes.end()));
    EXPECT_EQ(calc.Form(), ProgramForm::AsmCompiled);
    EXPECT_EQ(calc.DefaultModel(), Model::TI83Plus);
  } else {
    ASSERT_FALSE(loaded) << c.what;
    EXPECT_NE(loaded.reason().find(c.error), std::string::npos)
        << c.what << ": " << loaded.reason();
    EXPECT_TRUE(calc.Program().empty()) << c.what;
  }
}

void Fix(std::vector<std::uint8_t>& f) {
  testing::FixChecksum(f);
}

const std::vector<std::uint8_t> kRet = {0xBB, 0x6D, 0xC9};

INSTANTIATE_TEST_SUITE_P(
    Table, PlusFileLoad,
    ::testing::Values(
        PlusFileCase{"compiled program", kRet, nullptr, nullptr},
        PlusFileCase{"protected program", kRet,
                     [](auto& f) {
                       f[0x3B] = 0x06;
                       Fix(f);
                     },
                     nullptr},
        PlusFileCase{"archived", kRet,
                     [](auto& f) {
                       f[0x45] = 0x80;
                       Fix(f);
                     },
                     nullptr},
        PlusFileCase{"TI-BASIC program", {0xDE, 0x2A, 0x48, 0x2A}, nullptr, "not BB 6D"},
        PlusFileCase{"AsmPrgm hexadecimal text", {0xBB, 0x6C, 0x43, 0x39}, nullptr, "AsmPrgm"},
        PlusFileCase{"prefix only", {0xBB, 0x6D}, nullptr, "no code after BB 6D"},
        PlusFileCase{"one byte", {0xBB}, nullptr, "not a compiled assembly program"},
        PlusFileCase{"flag byte 01", kRet,
                     [](auto& f) {
                       f[0x45] = 0x01;
                       Fix(f);
                     },
                     "flag byte"},
        PlusFileCase{"version byte 01", kRet,
                     [](auto& f) {
                       f[0x44] = 0x01;
                       Fix(f);
                     },
                     "version byte"},
        PlusFileCase{"TI-83 header length", kRet,
                     [](auto& f) {
                       f[0x37] = 11;
                       Fix(f);
                     },
                     "header length is 11, not 13"},
        PlusFileCase{"data lengths differ", kRet,
                     [](auto& f) {
                       f[0x46] += 1;
                       Fix(f);
                     },
                     "differ"},
        PlusFileCase{"checksum", kRet, [](auto& f) { f[f.size() - 1] ^= 1; }, "checksum"},
        PlusFileCase{"bad signature", kRet, [](auto& f) { f[2] = 'X'; }, "bad signature"},
        PlusFileCase{"TI-83 signature", kRet, [](auto& f) { f[6] = '*'; },
                     "header length is 13, not 11"}));

struct MismatchCase {
  const char* what;
  bool plusFile;
  Model model;
  int cpuSpeed;
  const char* error;
};

class Mismatch : public ::testing::TestWithParam<MismatchCase> {};

TEST_P(Mismatch, EndsAtOnceWithAMessage) {
  const MismatchCase& c = GetParam();
  Calculator calc;
  const std::vector<std::uint8_t> file =
      c.plusFile ? testing::PlusProgramFile(kRet)
                 : testing::ProgramFile(testing::HexTokens(testing::AssembledProgram("clean")));
  const calcfile::Status loaded = calc.LoadProgramFile(file);
  ASSERT_TRUE(loaded) << loaded.reason();
  RunOptions options;
  options.model = c.model;
  options.cpuSpeed = c.cpuSpeed;
  const RunResult r = calc.Run(options);
  EXPECT_EQ(r.reason, EndReason::Error) << c.what;
  EXPECT_NE(r.error.find(c.error), std::string::npos) << c.what << ": " << r.error;
  EXPECT_EQ(r.endTState, 0u) << c.what;
}

INSTANTIATE_TEST_SUITE_P(Table, Mismatch,
                         ::testing::Values(MismatchCase{".8xp on a TI-83", true, Model::TI83, 0,
                                                        "runs on the TI-83 Plus family"},
                                           MismatchCase{".83p on a TI-84 Plus", false,
                                                        Model::TI84Plus, 0, "runs on the TI-83,"},
                                           MismatchCase{"15 MHz on a TI-83 Plus", true,
                                                        Model::TI83Plus, 1, "no CPU speed port"}));

// ---- Whole programs -------------------------------------------------------------------

struct PlusRunCase {
  const char* program;
  Model model;
  int cpuSpeed;
  int lcdGap;
  EndReason reason;
  const char* error;    // part of the error message, for Error endings
  const char* problem;  // part of one exit-state problem, or nullptr for none
  int strays;
  bool lcdViolations;
  int absentPortWrites;
};

class PlusRun : public ::testing::TestWithParam<PlusRunCase> {};

TEST_P(PlusRun, EndsAsExpected) {
  const PlusRunCase& c = GetParam();
  const RunResult r = RunPlus(c.program, c.model, c.cpuSpeed, c.lcdGap);
  const std::string what = std::string(c.program) + " on " + Spec(c.model).name + " speed " +
                           std::to_string(c.cpuSpeed) + " gap " + std::to_string(c.lcdGap);
  EXPECT_EQ(r.reason, c.reason) << what << ": " << r.error;
  if (c.error != nullptr) {
    EXPECT_NE(r.error.find(c.error), std::string::npos) << what << ": " << r.error;
  }
  if (r.reason == EndReason::Returned) {
    const std::vector<std::string> problems = r.exit.Problems();
    if (c.problem == nullptr) {
      EXPECT_TRUE(problems.empty()) << what << ": " << (problems.empty() ? "" : problems[0]);
    } else {
      EXPECT_TRUE(testing::Contains(problems, c.problem)) << what;
    }
  }
  EXPECT_EQ(r.strayWriteCount, c.strays) << what;
  EXPECT_EQ(r.lcdViolations > 0, c.lcdViolations) << what << ": " << r.lcdViolations;
  EXPECT_EQ(r.absentPortWrites, c.absentPortWrites) << what;
  EXPECT_EQ(r.lcdStatusReads, 0) << what;
}

constexpr Model k83P = Model::TI83Plus;
constexpr Model k84P = Model::TI84Plus;
constexpr int kGap = kLcdGapNormal;
constexpr int kSlow = kLcdGapSlow;
constexpr EndReason kReturned = EndReason::Returned;
constexpr EndReason kError = EndReason::Error;

INSTANTIATE_TEST_SUITE_P(
    Table, PlusRun,
    ::testing::Values(
        // Waits on 000Bh, runs at 6 MHz on a TI-84 Plus and puts the speed back.
        PlusRunCase{"plusclean", k83P, 0, kGap, kReturned, nullptr, nullptr, 0, false, 0},
        PlusRunCase{"plusclean", k83P, 0, kSlow, kReturned, nullptr, nullptr, 0, false, 0},
        PlusRunCase{"plusclean", k84P, 0, kGap, kReturned, nullptr, nullptr, 0, false, 0},
        PlusRunCase{"plusclean", k84P, 1, kGap, kReturned, nullptr, nullptr, 0, false, 0},
        PlusRunCase{"plusclean", k84P, 3, kSlow, kReturned, nullptr, nullptr, 0, false, 0},
        // A fixed delay of 95 T-states: 15.8 us at 6 MHz, 6.3 us at 15 MHz.
        PlusRunCase{"plusdelay", k83P, 0, kGap, kReturned, nullptr, nullptr, 0, false, 0},
        PlusRunCase{"plusdelay", k84P, 0, kGap, kReturned, nullptr, nullptr, 0, false, 0},
        PlusRunCase{"plusdelay", k84P, 1, kGap, kReturned, nullptr, nullptr, 0, true, 0},
        PlusRunCase{"plusdelay", k83P, 0, kSlow, kReturned, nullptr, nullptr, 0, true, 0},
        // 000Bh waits as long as the driver needs, at any speed.
        PlusRunCase{"plusquick", k84P, 1, kGap, kReturned, nullptr, nullptr, 0, false, 0},
        PlusRunCase{"plusquick", k84P, 1, kSlow, kReturned, nullptr, nullptr, 0, false, 0},
        PlusRunCase{"plusquick", k83P, 0, kSlow, kReturned, nullptr, nullptr, 0, false, 0},
        // Bank A mapped to RAM: the watch follows the page.
        PlusRunCase{"plusbank", k83P, 0, kGap, kReturned, nullptr, nullptr, 1, false, 0},
        PlusRunCase{"plusbank", k84P, 0, kGap, kReturned, nullptr, nullptr, 1, false, 0},
        // The speed port: left changed on a TI-84 Plus, absent on a TI-83 Plus.
        PlusRunCase{"plusspeed", k84P, 0, kGap, kReturned, nullptr, "port 20 (CPU speed) is 01h", 0,
                    false, 0},
        PlusRunCase{"plusspeed", k83P, 0, kGap, kReturned, nullptr, nullptr, 0, false, 1},
        // The LCD delay and the crystal timers: left changed on a TI-84 Plus,
        // absent on a TI-83 Plus.
        PlusRunCase{"pluslcddelay", k84P, 0, kGap, kReturned, nullptr,
                    "port 29h (LCD delay) is 00h, not 14h as found", 0, false, 0},
        PlusRunCase{"pluslcddelay", k83P, 0, kGap, kReturned, nullptr, nullptr, 0, false, 1},
        PlusRunCase{"plustimer", k84P, 0, kGap, kReturned, nullptr,
                    "crystal timer 1 (port 30h) is 45h, not 00h as found", 0, false, 0},
        PlusRunCase{"plustimer", k83P, 0, kGap, kReturned, nullptr, nullptr, 0, false, 3},
        PlusRunCase{"plushigh", k83P, 0, kGap, kError, "C000h", nullptr, 0, false, 0},
        PlusRunCase{"plusbcall", k84P, 0, kGap, kError, "0028h (B_CALL)", nullptr, 0, false, 0}));

TEST(PlusRun, CleanProgramLeavesTheOsStateOfATi84PlusIn15MHzMode) {
  const RunResult r = RunPlus("plusclean", k84P, 1);
  ASSERT_EQ(r.reason, EndReason::Returned) << r.error;
  EXPECT_EQ(r.exit.iy, 0x89F0);
  EXPECT_EQ(r.exit.interruptMode, 1);
  EXPECT_TRUE(r.exit.iff1);
  EXPECT_EQ(r.exit.port03, 0x0B);
  EXPECT_EQ(r.exit.port06, 0x01);
  EXPECT_EQ(r.exit.port07, 0x81);
  EXPECT_EQ(r.exit.port20, 1);
  EXPECT_EQ(r.exit.port20Initial, 1);
  EXPECT_TRUE(r.exit.lcd8Bit);
  EXPECT_TRUE(r.exit.lcdRowIncrement);
  EXPECT_TRUE(r.exit.screenClear);
  EXPECT_TRUE(r.exit.spBalanced);
  EXPECT_EQ(r.planeStarts.size(), 2u);
  EXPECT_EQ(r.lcdBusyQuickCalls, 2 * (12 * 2 + 768));
}

TEST(PlusRun, FifteenMegahertzRunsTheSameCodeTwoAndAHalfTimesFaster) {
  const RunResult slow = RunPlus("plusdelay", k84P, 0, 1, 0);
  const RunResult fast = RunPlus("plusdelay", k84P, 1, 1, 0);
  ASSERT_EQ(slow.reason, EndReason::Returned);
  ASSERT_EQ(fast.reason, EndReason::Returned);
  EXPECT_NEAR(static_cast<double>(slow.endTState) / fast.endTState, 2.5, 0.01);
}

// The LCD delay of ports 29h-2Ch: each of plusdelay's 66 LCD accesses costs
// the wait states of the port for the speed it runs at, bits 2-7 (at 15 MHz
// 2 time units of 5 a T-state).
struct WaitCase {
  Model model;
  int cpuSpeed;
  int waitFactor;
  double extra;  // T-states at 6 MHz over the run without wait states
};

class LcdWaits : public ::testing::TestWithParam<WaitCase> {};

TEST_P(LcdWaits, StretchEveryLcdAccess) {
  const WaitCase& c = GetParam();
  const RunResult without = RunPlus("plusdelay", c.model, c.cpuSpeed, 1, 0);
  const RunResult with = RunPlus("plusdelay", c.model, c.cpuSpeed, 1, c.waitFactor);
  ASSERT_EQ(without.reason, EndReason::Returned) << without.error;
  ASSERT_EQ(with.reason, EndReason::Returned) << with.error;
  EXPECT_NEAR(static_cast<double>(with.endTState - without.endTState), c.extra, 1.0);
  EXPECT_TRUE(with.exit.Problems().empty());
}

INSTANTIATE_TEST_SUITE_P(Table, LcdWaits,
                         ::testing::Values(WaitCase{k84P, 0, 1, 66 * 5},  // 29h = 14h
                                           WaitCase{k84P, 0, 2, 66 * 10},
                                           WaitCase{k84P, 1, 1, 66 * 9 * 0.4},  // 2Ah = 27h
                                           WaitCase{k84P, 1, 2, 66 * 18 * 0.4},
                                           WaitCase{k84P, 3, 1, 66 * 14 * 0.4},  // 2Ch = 3Bh
                                           WaitCase{k83P, 0, 1, 0}));

TEST(LcdWaits, ScaledSettingsKeepTheLowBitsAndStopAt63) {
  EXPECT_EQ(ScaledLcdDelay(Spec(k84P), 1), (std::array<int, 4>{0x14, 0x27, 0x2F, 0x3B}));
  EXPECT_EQ(ScaledLcdDelay(Spec(k84P), 2), (std::array<int, 4>{0x28, 0x4B, 0x5B, 0x73}));
  EXPECT_EQ(ScaledLcdDelay(Spec(k84P), 0), (std::array<int, 4>{0x00, 0x03, 0x03, 0x03}));
  EXPECT_EQ(ScaledLcdDelay(Spec(k84P), 16), (std::array<int, 4>{0xFC, 0xFF, 0xFF, 0xFF}));
}

// The crystal timers, one time unit a crystal cycle (32768 a second).
struct CrystalCase {
  const char* what;
  std::uint8_t onOff, loop, start;
  std::uint64_t writeAt, readAt;
  std::uint8_t count;
};

class Crystal : public ::testing::TestWithParam<CrystalCase> {};

TEST_P(Crystal, CountsDownFromTheCrystal) {
  const CrystalCase& c = GetParam();
  for (int timer = 0; timer < CrystalTimers::kCount; ++timer) {
    const std::uint8_t port = static_cast<std::uint8_t>(0x30 + 3 * timer);
    CrystalTimers timers;
    timers.Reset(32768);
    timers.Write(port, c.onOff, c.writeAt);
    timers.Write(port + 1, c.loop, c.writeAt);
    timers.Write(port + 2, c.start, c.writeAt);
    EXPECT_EQ(timers.Read(port + 2, c.readAt), c.count) << c.what << ", timer " << timer + 1;
    EXPECT_EQ(timers.Read(port, c.readAt), c.onOff) << c.what;
    EXPECT_EQ(timers.Read(port + 1, c.readAt), c.loop) << c.what;
    EXPECT_EQ(timers.OnOff(timer), c.onOff);
  }
}

INSTANTIATE_TEST_SUITE_P(
    Table, Crystal,
    ::testing::Values(CrystalCase{"2048 Hz, 3 ticks", 0x45, 0x01, 10, 0, 16 * 3, 7},
                      CrystalCase{"2048 Hz, round once", 0x45, 0x01, 10, 0, 16 * 10, 10},
                      CrystalCase{"2048 Hz, round once and 1", 0x45, 0x01, 10, 0, 16 * 11, 9},
                      CrystalCase{"2048 Hz, 25 ticks", 0x45, 0x01, 10, 0, 16 * 25, 5},
                      CrystalCase{"2048 Hz, no loop", 0x45, 0x00, 10, 0, 16 * 10, 0},
                      CrystalCase{"2048 Hz, no loop, long after", 0x45, 0x00, 10, 0, 16 * 30, 0},
                      CrystalCase{"written between ticks", 0x45, 0x01, 10, 8, 16, 9},
                      CrystalCase{"32768 Hz", 0x44, 0x01, 200, 0, 150, 50},
                      CrystalCase{"10922.67 Hz", 0x40, 0x01, 100, 0, 30, 90},
                      CrystalCase{"992.97 Hz", 0x41, 0x01, 100, 0, 33 * 4, 96},
                      CrystalCase{"99.9 Hz", 0x42, 0x01, 100, 0, 328 * 2, 98},
                      CrystalCase{"10 Hz", 0x43, 0x01, 100, 0, 3277 * 5, 95},
                      CrystalCase{"128 Hz", 0x46, 0x01, 100, 0, 256 * 7, 93},
                      CrystalCase{"8 Hz", 0x47, 0x01, 3, 0, 4096 * 2, 1},
                      CrystalCase{"off", 0x00, 0x01, 5, 0, 100000, 5},
                      CrystalCase{"CPU clock, not modelled", 0x80, 0x01, 5, 0, 100000, 5}));

TEST(Crystal, KeepsWholeSecondsOfTheMachinesClock) {
  CrystalTimers timers;
  timers.Reset(30'000'000);  // the machine's ticks
  EXPECT_EQ(timers.Ticks(0x44, 30'000'000), 32768u);
  EXPECT_EQ(timers.Ticks(0x45, 60 * 30'000'000ull), 60u * 2048);
  EXPECT_EQ(timers.Ticks(0x47, 30'000'000), 8u);
  EXPECT_EQ(timers.Ticks(0x00, 30'000'000), 0u);
}

// Every access after the first waits out the whole gap, and the routine
// itself takes at least its 30 T-states.
class BusyQuick : public ::testing::TestWithParam<std::tuple<int, int>> {};

TEST_P(BusyQuick, WaitsOutTheGapAtAnySpeed) {
  const auto [cpuSpeed, gap] = GetParam();
  const RunResult r = RunPlus("plusquick", k84P, cpuSpeed, gap);
  ASSERT_EQ(r.reason, EndReason::Returned) << r.error;
  EXPECT_EQ(r.lcdViolations, 0);
  EXPECT_EQ(r.lcdBusyQuickCalls, 66);
  EXPECT_GE(r.endTState, 65u * gap);
  EXPECT_LT(r.endTState, 65u * gap + 66u * 40 + 200);
}

INSTANTIATE_TEST_SUITE_P(Table, BusyQuick,
                         ::testing::Combine(::testing::Values(0, 1),
                                            ::testing::Values(kLcdGapNormal, kLcdGapSlow, 600)));

// What a program reads from the ports, shown on the screen by plusports.
struct PortReadCase {
  Model model;
  int cpuSpeed;
  std::uint8_t port02, port03, port04, port06, port07, port20;
};

class PortReads : public ::testing::TestWithParam<PortReadCase> {};

TEST_P(PortReads, AreTheMachinesOwn) {
  const PortReadCase& c = GetParam();
  const RunResult r = RunPlus("plusports", c.model, c.cpuSpeed);
  ASSERT_EQ(r.reason, EndReason::Returned) << r.error;
  EXPECT_EQ(r.lcdViolations, 0);
  const std::uint8_t expected[6] = {c.port02, c.port03, c.port04, c.port06, c.port07, c.port20};
  for (int row = 0; row < 6; ++row)
    EXPECT_EQ(r.exit.screen[row * 12], expected[row]) << Spec(c.model).name << " row " << row;
}

INSTANTIATE_TEST_SUITE_P(Table, PortReads,
                         ::testing::Values(
                             // 02: batteries good, LCD ready (bit 1); bit 7 clear on the basic 83+.
                             // 04: ON key up (bit 3), no timer tick yet. 20h is absent there.
                             PortReadCase{k83P, 0, 0x03, 0x0B, 0x08, 0x01, 0x41, 0xFF},
                             // 02 on the 84+: bits 7, 6, 5 set; bit 1 set at 6 MHz, clear while the
                             // driver is busy at 15 MHz.
                             PortReadCase{k84P, 0, 0xE3, 0x0B, 0x08, 0x01, 0x81, 0x00},
                             PortReadCase{k84P, 1, 0xE1, 0x0B, 0x08, 0x01, 0x81, 0x01}));

// ---- The devices ----------------------------------------------------------------------

struct BankCase {
  Model model;
  std::uint8_t port06;    // the value written
  std::uint8_t reads;     // what port 06 reads back
  bool ram;               // bank A shows RAM
  std::uint16_t aliasOf;  // where 4000h shows up, when RAM
};

class Banks : public ::testing::TestWithParam<BankCase> {};

TEST_P(Banks, PortSixMapsBankA) {
  const BankCase& c = GetParam();
  Memory memory;
  memory.Reset(Spec(c.model));
  memory.Allow(0x8000, 0x8000);
  memory.WriteBankPort(6, c.port06);
  EXPECT_EQ(memory.BankPort(6), c.reads);
  EXPECT_EQ(memory.IsRam(0x4000), c.ram);
  memory.Write(0x4000, 0x5A, 0x9D95, 0);
  if (c.ram) {
    EXPECT_EQ(memory.Read(0x4000), 0x5A);
    EXPECT_EQ(memory.Read(c.aliasOf), 0x5A);
    EXPECT_EQ(memory.StrayCount(), 0);
  } else {
    EXPECT_EQ(memory.Read(0x4000), 0xFF);  // flash: unchanged, and a stray
    EXPECT_EQ(memory.StrayCount(), 1);
  }
  // Bank B and the top slot are the OS's RAM pages 1 and 0 throughout.
  EXPECT_TRUE(memory.IsRam(0x8000));
  EXPECT_TRUE(memory.IsRam(0xC000));
  EXPECT_FALSE(memory.IsRam(0x3FFF));
}

INSTANTIATE_TEST_SUITE_P(
    Table, Banks,
    ::testing::Values(BankCase{k83P, 0x41, 0x41, true, 0x8000},  // RAM page 1
                      BankCase{k83P, 0x40, 0x40, true, 0xC000},  // RAM page 0
                      BankCase{k83P, 0x1F, 0x1F, false, 0},      // last flash page
                      BankCase{k83P, 0x81, 0x01, false, 0},      // bit 7 means nothing there
                      BankCase{k84P, 0x81, 0x81, true, 0x8000},
                      BankCase{k84P, 0x80, 0x80, true, 0xC000},
                      BankCase{k84P, 0x41, 0x01, false, 0},  // bit 6 means nothing there
                      BankCase{k84P, 0x3F, 0x3F, false, 0}));

TEST(Banks, TheTi83HasNoBanks) {
  Memory memory;
  memory.Reset(Spec(Model::TI83));
  memory.WriteBankPort(6, 0x41);
  EXPECT_FALSE(memory.IsRam(0x4000));
  EXPECT_FALSE(memory.IsRam(0x7FFF));
  EXPECT_TRUE(memory.IsRam(0x8000));
}

struct InterruptPortCase {
  Model model;
  bool tick;                 // the timer has ticked
  std::uint8_t port02Write;  // written to port 02 after the tick (FFh: nothing)
  std::uint8_t port03;       // reads
  std::uint8_t port04;
  bool pending;
};

class InterruptPorts : public ::testing::TestWithParam<InterruptPortCase> {};

TEST_P(InterruptPorts, ReadAndAcknowledgeByMachine) {
  const InterruptPortCase& c = GetParam();
  const MachineSpec& spec = Spec(c.model);
  Interrupts interrupts;
  interrupts.Reset(spec, 100.0, 1000.0, spec.port04);  // a tick every 10 units
  if (c.tick) interrupts.Advance(10);
  interrupts.WritePort02(c.port02Write);
  EXPECT_EQ(interrupts.ReadPort03(), c.port03);
  EXPECT_EQ(interrupts.ReadPort04(), c.port04);
  EXPECT_EQ(interrupts.Pending(), c.pending);
}

INSTANTIATE_TEST_SUITE_P(
    Table, InterruptPorts,
    ::testing::Values(
        // TI-83: port 03 reads ON-up and the line, port 04 what was written.
        InterruptPortCase{Model::TI83, false, 0xFF, 0x08, 0x06, false},
        InterruptPortCase{Model::TI83, true, 0x00, 0x0A, 0x06, true},
        // Plus family: port 03 reads the mask, port 04 the status.
        InterruptPortCase{k83P, false, 0xFF, 0x0B, 0x08, false},
        InterruptPortCase{k83P, true, 0xFF, 0x0B, 0x0A, true},
        InterruptPortCase{k83P, true, 0x00, 0x0B, 0x0A, true},  // no effect on the 83+
        InterruptPortCase{k84P, true, 0xFF, 0x0B, 0x0A, true},
        InterruptPortCase{k84P, true, 0xFD, 0x0B, 0x08, false}));  // bit 1 clear: acknowledged

TEST(LcdBusyFlag, ReadsReadyOnThePlusFamilyEvenWhileBusy) {
  for (const bool works : {true, false}) {
    Lcd lcd;
    lcd.Reset(60, 0, UINT64_MAX, works);
    lcd.WriteCommand(0x05, 1000);
    EXPECT_EQ((lcd.ReadStatus(1010) & 0x80) != 0, works);
    EXPECT_EQ(lcd.ReadStatus(1060) & 0x80, 0);
    EXPECT_TRUE(lcd.Busy(1059));
    EXPECT_FALSE(lcd.Busy(1060));
    EXPECT_EQ(lcd.ReadyAt(), 1060u);
    EXPECT_EQ(lcd.StatusReads(), 2);
  }
}

}  // namespace
}  // namespace ti83
