// Whole programs on the machine: how they end, what they leave behind, what
// the watches catch and what the screen showed.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "model_support.h"
#include "ti83model/calculator.h"

namespace ti83 {
namespace {

// Assembles small test programs by name, runs them on a modelled calculator and compares the
// result with exact expectations. RunProgram is the path the program tests share: it wraps the
// code as a program file, loads it into a Calculator and returns the RunResult. Table-driven tests
// cover the endings, the keys and the IM 2 bus bytes, while single tests pin down timings,
// addresses and dark fractions. Times are T-states of a 6 MHz clock, so most expectations can be
// worked out by hand from a timer rate or a key time.
constexpr std::uint64_t kMs = 6000;  // T-states in a millisecond

// Each call builds its own Calculator, so no memory, port or screen state passes from one run to
// the next. A failed load is reported with EXPECT, so the run still goes ahead and its other
// checks are reported too.
RunResult RunProgram(const std::string& name, RunOptions options = {}) {
  Calculator calc;
  const std::vector<std::uint8_t> file =
      testing::ProgramFile(testing::HexTokens(testing::AssembledProgram(name)));
  const calcfile::Status loaded = calc.LoadProgramFile(file);
  EXPECT_TRUE(loaded) << name << ": " << loaded.reason();
  // A budget left at the RunOptions default becomes 200 * 6000 = 1,200,000 T-states. Passing the
  // default value explicitly looks the same and is replaced too, so a longer run must name some
  // other number.
  if (options.maxTStates == RunOptions{}.maxTStates) options.maxTStates = 200 * kMs;
  return calc.Run(options);
}

// ---- Endings ------------------------------------------------------------------------

struct EndingCase {
  const char* program;
  EndReason reason;
  const char* error;    // part of the error message, for Error endings
  const char* problem;  // part of one exit-state problem, or nullptr for none
  int strays;
  int lcdViolations;
};

class Ending : public ::testing::TestWithParam<EndingCase> {};

TEST_P(Ending, IsReportedWithTheStateLeftBehind) {
  const EndingCase& c = GetParam();
  const RunResult r = RunProgram(c.program);
  EXPECT_EQ(r.reason, c.reason) << c.program << ": " << r.error;
  // A null error means the message is not checked, not that it must be empty.
  if (c.error != nullptr) {
    EXPECT_NE(r.error.find(c.error), std::string::npos) << r.error;
  }
  const std::vector<std::string> problems = r.exit.Problems();
  // With no problem named, the exit state must have none at all. With one named, others may stand
  // beside it unnoticed.
  if (c.problem == nullptr) {
    EXPECT_TRUE(problems.empty()) << c.program << ": " << (problems.empty() ? "" : problems[0]);
  } else {
    EXPECT_TRUE(testing::Contains(problems, c.problem)) << c.program;
  }
  EXPECT_EQ(r.strayWriteCount, c.strays) << c.program;
  EXPECT_EQ(r.lcdViolations, c.lcdViolations) << c.program;
}

INSTANTIATE_TEST_SUITE_P(
    Table, Ending,
    ::testing::Values(
        EndingCase{"clean", EndReason::Returned, nullptr, nullptr, 0, 0},
        EndingCase{"noiy", EndReason::Returned, nullptr, "IY is 1234h", 0, 0},
        EndingCase{"forever", EndReason::TimedOut, nullptr, "interrupts are disabled", 0, 0},
        EndingCase{"iyloop", EndReason::Error, "IM 1) would run with IY = 0000h", "IY is 0000h", 0,
                   0},
        EndingCase{"halt", EndReason::Error, "HALT", "interrupts are disabled", 0, 0},
        EndingCase{"romcall", EndReason::Error, "4755h (_ClrLCDFull)", "SP is", 0, 0},
        EndingCase{"quick83", EndReason::Error, "ROM call to 000Bh", "SP is", 0, 0},
        EndingCase{"stray", EndReason::Returned, nullptr, nullptr, 3, 0},
        EndingCase{"fastlcd", EndReason::Returned, nullptr, "screen not cleared", 0, 2}));

TEST(Ending, HaltWithInterruptsOffStopsAtOnce) {
  const RunResult r = RunProgram("halt");
  ASSERT_EQ(r.reason, EndReason::Error);
  // Far below the 1,200,000 T-state budget, so the run ended at the HALT itself and not by running
  // out of time.
  EXPECT_LT(r.endTState, 100u);
}

TEST(Ending, TimeoutComesAtTheBudget) {
  RunOptions options;
  options.maxTStates = 12345;
  const RunResult r = RunProgram("forever", options);
  EXPECT_EQ(r.reason, EndReason::TimedOut);
  EXPECT_GE(r.endTState, 12345u);
  // An instruction begun just under the budget still finishes, and the longest Z80 instructions
  // take 23 T-states, so an overshoot below 30 is accepted.
  EXPECT_LT(r.endTState, 12345u + 30);
}

TEST(Ending, CleanProgramLeavesTheOsState) {
  const RunResult r = RunProgram("clean");
  ASSERT_EQ(r.reason, EndReason::Returned);
  EXPECT_EQ(r.exit.iy, 0x8567);
  EXPECT_EQ(r.exit.interruptMode, 1);
  EXPECT_TRUE(r.exit.iff1);
  EXPECT_EQ(r.exit.port03, 0x0B);
  // Port 4 is held to the value recorded for this run, unlike the fixed values expected around it.
  EXPECT_EQ(r.exit.port04, r.exit.port04Initial);
  EXPECT_TRUE(r.exit.lcd8Bit);
  EXPECT_TRUE(r.exit.lcdRowIncrement);
  EXPECT_TRUE(r.exit.screenClear);
  EXPECT_TRUE(r.exit.spBalanced);
  EXPECT_EQ(r.lcdForbiddenCommands, 0);
  // Two full screens were written, each starting at the top-left byte.
  EXPECT_EQ(r.planeStarts.size(), 2u);
}

TEST(Ending, StrayWritesNameAddressAndWriter) {
  const RunResult r = RunProgram("stray");
  ASSERT_EQ(r.strayWrites.size(), 3u);
  EXPECT_EQ(r.strayWrites[0].address, 0x8000);
  EXPECT_EQ(r.strayWrites[0].value, 0x42);
  // This is the address of the writing instruction itself, not of the one after it: the code
  // starts at 9327h, and 9327h + 2 = 9329h.
  EXPECT_EQ(r.strayWrites[0].pc, 0x9329);       // after the two-byte ld a,42h
  EXPECT_EQ(r.strayWrites[1].address, 0x4000);  // ROM: ignored, but still a stray
  EXPECT_EQ(r.strayWrites[2].address, 0xFFFA);
}

TEST(Ending, TooFastLcdWritesAreLost) {
  const RunResult r = RunProgram("fastlcd");
  ASSERT_EQ(r.reason, EndReason::Returned);
  EXPECT_EQ(r.lcdViolations, 2);
  EXPECT_EQ(r.exit.screen[0], 0xFF);
  // A row is 96 pixels, or 12 bytes, so index 12 is the leftmost byte of row 1.
  EXPECT_EQ(r.exit.screen[12], 0x00);  // the second write never reached row 1
}

// ---- Keys ----------------------------------------------------------------------------

struct KeyCase {
  const char* what;
  // Each press is the key, the time it goes down and the time it comes up, in T-states.
  std::vector<KeyPress> keys;
  bool returns;
  std::uint64_t returnAfter;  // the press that ends the program
};

class Keys : public ::testing::TestWithParam<KeyCase> {};

TEST_P(Keys, EnterEndsTheWait) {
  const KeyCase& c = GetParam();
  RunOptions options;
  options.maxTStates = 100 * kMs;
  options.keys = c.keys;
  const RunResult r = RunProgram("keywait", options);
  if (c.returns) {
    ASSERT_EQ(r.reason, EndReason::Returned) << c.what;
    EXPECT_GE(r.endTState, c.returnAfter) << c.what;
    // The program must notice the key within 200 T-states. For a press at 20 ms the run has to end
    // from 120,000 up to 120,199.
    EXPECT_LT(r.endTState, c.returnAfter + 200) << c.what;
  } else {
    EXPECT_EQ(r.reason, EndReason::TimedOut) << c.what;
  }
  EXPECT_EQ(r.keypadEarlyReads, 0) << c.what;
}

// A press of {0, 0} comes up the moment it goes down, so the program never sees it. In the last
// case Clear is held from 5 to 50 ms while Enter goes down at 40 ms, so Enter's bit must be
// noticed with another key still down.
INSTANTIATE_TEST_SUITE_P(
    Table, Keys,
    ::testing::Values(KeyCase{"no key", {}, false, 0},
                      KeyCase{"Enter at 20 ms", {{Key::Enter, 20 * kMs, 30 * kMs}}, true, 20 * kMs},
                      KeyCase{"Clear is another bit", {{Key::Clear, 20 * kMs, 30 * kMs}}, false, 0},
                      KeyCase{"Up is another group", {{Key::Up, 20 * kMs, 30 * kMs}}, false, 0},
                      KeyCase{"Enter released before the run", {{Key::Enter, 0, 0}}, false, 0},
                      KeyCase{"second press counts",
                              {{Key::Clear, 5 * kMs, 50 * kMs}, {Key::Enter, 40 * kMs, 41 * kMs}},
                              true,
                              40 * kMs}));

TEST(Keys, ReadRightAfterTheGroupWriteIsTooEarly) {
  RunOptions options;
  options.keys = {{Key::Enter, 0, 100 * kMs}};
  const RunResult r = RunProgram("keyearly", options);
  EXPECT_EQ(r.keypadEarlyReads, 1);
}

TEST(Keys, NamesMapToGroupsAndBits) {
  Key key;
  ASSERT_TRUE(KeyFromName("enter", &key));
  // The group byte selects with a low bit: FDh has bit 1 clear, and FEh, the group of Up, has bit
  // 0 clear.
  EXPECT_EQ(KeyGroup(key), 0xFD);
  EXPECT_EQ(KeyBit(key), 0);
  ASSERT_TRUE(KeyFromName("clear", &key));
  EXPECT_EQ(KeyBit(key), 6);
  ASSERT_TRUE(KeyFromName("up", &key));
  EXPECT_EQ(KeyGroup(key), 0xFE);
  // ON is not part of the keypad matrix, so it has no group or bit to return.
  EXPECT_FALSE(KeyFromName("on", &key));
}

// ---- Interrupts -----------------------------------------------------------------------

class Im2 : public ::testing::TestWithParam<int> {};

TEST_P(Im2, OwnHandlerCountsTimerTicks) {
  RunOptions options;
  options.im2Bus = static_cast<std::uint8_t>(GetParam());
  options.timerHz = 200;
  const RunResult r = RunProgram("im2", options);
  ASSERT_EQ(r.reason, EndReason::Returned) << r.error;
  EXPECT_EQ(r.interruptsTaken, 3);
  // The third tick of a 200 Hz timer comes at 90,000 T-states.
  EXPECT_GE(r.endTState, 90000u);
  EXPECT_LT(r.endTState, 90000u + 300);
  EXPECT_EQ(r.strayWriteCount, 0);
  // GoogleTest evaluates the message only when the check fails, which is when the list has an
  // entry, so index 0 exists.
  EXPECT_TRUE(r.exit.Problems().empty()) << r.exit.Problems()[0];
}

INSTANTIATE_TEST_SUITE_P(BusBytes, Im2, ::testing::Values(0xFF, 0x00, 0x5A));

TEST(Im1, OsHandlerAcknowledgesTheTimer) {
  const RunResult r = RunProgram("spin");  // 30 ms with interrupts on, 110 Hz
  ASSERT_EQ(r.reason, EndReason::Returned) << r.error;
  // A tick comes every 6,000,000 / 110 = 54,545 T-states. The 180,000 T-states of the run hold the
  // third, at 163,636, but not the fourth, at 218,181.
  EXPECT_EQ(r.interruptsTaken, 3);
  EXPECT_EQ(r.strayWriteCount, 0);
  EXPECT_TRUE(r.exit.Problems().empty()) << r.exit.Problems()[0];
}

TEST(Im1, HaltWaitsForTheNextTick) {
  const RunResult r = RunProgram("haltwait");  // three HALTs with interrupts on
  ASSERT_EQ(r.reason, EndReason::Returned) << r.error;
  EXPECT_EQ(r.interruptsTaken, 3);
  // Multiplying before dividing rounds down only once and gives 163,636. Dividing first would give
  // 3 * 54,545 = 163,635.
  const std::uint64_t thirdTick = 3 * 6'000'000 / 110;
  EXPECT_GE(r.endTState, thirdTick);
  EXPECT_LT(r.endTState, thirdTick + 150);  // the handler and the RET
}

TEST(Im1, BadIyStopsTheRunAtTheFirstTick) {
  RunOptions options;
  options.timerHz = 100;
  const RunResult r = RunProgram("iyloop", options);
  // The run stops at the first tick, 6,000,000 / 100 = 60,000 T-states, before the interrupt is
  // taken, so the count stays at zero.
  EXPECT_EQ(r.interruptsTaken, 0);
  EXPECT_GE(r.endTState, 60000u);
  EXPECT_LT(r.endTState, 60000u + 20);
}

// ---- What the screen showed ----------------------------------------------------------------

TEST(DarkFraction, MatchesTheTimeBetweenTheTwoWrites) {
  const RunResult r = RunProgram("blink");
  ASSERT_EQ(r.reason, EndReason::Returned);
  ASSERT_EQ(r.planeStarts.size(), 2u);
  const std::uint64_t on = r.planeStarts[0], off = r.planeStarts[1];
  EXPECT_NEAR(static_cast<double>(off - on), 60000.0, 2000.0);
  const double window = static_cast<double>(r.endTState);
  EXPECT_DOUBLE_EQ(r.DarkFraction(0, 0), (off - on) / window);
  // Pixels 0 to 7 of row 0 share the one byte that was written, so they have the same fraction.
  // Pixel 8 is in the next byte and stays light.
  EXPECT_DOUBLE_EQ(r.DarkFraction(7, 0), (off - on) / window);
  EXPECT_EQ(r.DarkFraction(8, 0), 0.0);
  EXPECT_EQ(r.DarkFraction(0, 1), 0.0);
  EXPECT_TRUE(r.exit.screenClear);
}

TEST(DarkFraction, WindowInsideTheDarkSpellIsAllDark) {
  RunOptions options;
  options.windowStart = 2 * kMs;  // the byte is dark from about 0.1 ms to 10 ms
  options.windowEnd = 8 * kMs;
  const RunResult r = RunProgram("blink", options);
  EXPECT_DOUBLE_EQ(r.DarkFraction(0, 0), 1.0);
  EXPECT_EQ(r.DarkFraction(8, 0), 0.0);
}

TEST(DarkFraction, WindowIsClippedToTheRun) {
  RunOptions options;
  options.windowStart = 5 * kMs;
  const RunResult r = RunProgram("blink", options);
  EXPECT_EQ(r.windowEnd, r.endTState);
  // The byte is already dark when the window opens at 30,000 T-states, so its dark time counts
  // from there and not from the first write.
  const double expected = static_cast<double>(r.planeStarts[1] - 5 * kMs) / (r.endTState - 5 * kMs);
  EXPECT_DOUBLE_EQ(r.DarkFraction(0, 0), expected);
}

TEST(DarkFraction, FourPlanesGiveQuarterSteps) {
  RunOptions budget;
  // The 39 periods between planes take over 4.7 million T-states, far more than RunProgram's
  // default budget.
  budget.maxTStates = 2 * 6'000'000;
  const RunResult r = RunProgram("grey", budget);
  ASSERT_EQ(r.reason, EndReason::Returned);
  ASSERT_EQ(r.planeStarts.size(), 41u);  // 40 planes and the exit clear
  // The last start belongs to the clear on exit, so the interval before it is left out of the
  // plane statistics.
  const std::vector<std::uint64_t> planes(r.planeStarts.begin(), r.planeStarts.end() - 1);
  const PeriodStats s = IntervalStats(planes);
  EXPECT_EQ(s.min, s.max);  // every plane takes the same code path
  EXPECT_TRUE(r.exit.Problems().empty()) << r.exit.Problems()[0];
  EXPECT_EQ(r.lcdViolations, 0);

  // Over whole grey cycles each byte column is dark level/4 of the time.
  RunOptions options = budget;
  // Planes 4 to 36 are 32 planes, or 8 whole cycles of four. The times come from the first run and
  // fit the second because the same program runs with the same timing.
  options.windowStart = r.planeStarts[4];
  options.windowEnd = r.planeStarts[36];
  const RunResult w = RunProgram("grey", options);
  // One level for each of the 12 byte columns: x = 24 is in column 3, level 3, and must be dark
  // for 0.75 of the window.
  const int levels[12] = {0, 1, 2, 3, 4, 0, 1, 2, 3, 4, 0, 1};
  for (int y : {0, 31, 63})
    for (int x = 0; x < 96; x += 3)
      EXPECT_NEAR(w.DarkFraction(x, y), levels[x / 8] / 4.0, 1e-3) << x << "," << y;
}

TEST(IntervalStats, MinMedianMax) {
  // The gaps are 100, 150, 50 and 200. Sorted, the middle two are 100 and 150, and the median is
  // the upper one, not their average. A single start has no gap, hence a count of 0.
  const PeriodStats s = IntervalStats({0, 100, 250, 300, 500});
  EXPECT_EQ(s.count, 4u);
  EXPECT_EQ(s.min, 50u);
  EXPECT_EQ(s.median, 150u);
  EXPECT_EQ(s.max, 200u);
  EXPECT_EQ(IntervalStats({7}).count, 0u);
}

}  // namespace
}  // namespace ti83
