// The TI-83 Plus family's program end to end: the built "config8x.dat",
// patched the way a save patches it, runs on the machine model as a TI-83
// Plus, and as a TI-84 Plus started at 6 or 15 MHz with the LCD's wait states
// (ports 29h-2Ch) off, at the OS's values and doubled. Shows grey by plane
// timing at 25 grey cycles a second or more, ends after the time or on the
// chosen key, and leaves the calculator sound, its CPU speed and crystal
// timer included.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <cstdio>
#include <string>
#include <vector>

#include "calcfile/calcfile.h"
#include "tests/program/dark_fraction.h"
#include "ti83model/calculator.h"

namespace {

using ti83::EndReason;
using ti83::Key;
using ti83::KeyPress;
using ti83::RunOptions;
using ti83::RunResult;

constexpr std::uint64_t kSecond = 6'000'000;  // T-states at 6 MHz
constexpr std::uint32_t kSeed = 4321;

// Every member's goal: 25 grey cycles a second, a plane in 60,000 T-states.
constexpr std::uint64_t kMaxPlanePeriod = 60'000;

// A machine the program runs on, and what it must manage there.
struct Machine {
  const char* name;
  ti83::Model model;
  int cpuSpeed;    // port 20h as the OS leaves it
  int lcdGap;      // the driver's minimum gap, wall T-states at 6 MHz
  int waitFactor;  // ports 29h-2Ch: the OS's wait states times this
};

// The driver is checked with a margin over its 60 T-states (10 us).
const Machine kMachines[] = {
    {"TI83Plus", ti83::Model::TI83Plus, 0, 66, 1},
    {"TI84Plus6MHzNoWaits", ti83::Model::TI84Plus, 0, 66, 0},
    {"TI84Plus6MHz", ti83::Model::TI84Plus, 0, 66, 1},
    {"TI84Plus6MHzDoubleWaits", ti83::Model::TI84Plus, 0, 66, 2},
    {"TI84Plus15MHz", ti83::Model::TI84Plus, 1, 66, 1},
    {"TI84Plus15MHzDoubleWaits", ti83::Model::TI84Plus, 1, 66, 2},
};

void PrintTo(const Machine& m, std::ostream* os) {
  *os << m.name;
}

std::string MachineName(const ::testing::TestParamInfo<Machine>& info) {
  return info.param.name;
}

// Levels: five vertical bands of levels 0..4 over the top 40 rows, and a
// checkerboard of levels 1 and 3 below.
void BandsAndCheckerboard(calcfile::LevelGrid& levels) {
  for (int y = 0; y < calcfile::kScreenHeight; ++y)
    for (int x = 0; x < calcfile::kScreenWidth; ++x)
      levels[y][x] = static_cast<std::uint8_t>(y < 40 ? x * 5 / calcfile::kScreenWidth
                                                      : ((x + y) % 2 == 0 ? 1 : 3));
}

calcfile::ProgramSettings TimeEnding(int seconds) {
  calcfile::ProgramSettings s;
  s.name = "GREY";
  s.seconds = seconds;
  return s;
}

calcfile::ProgramSettings KeyEnding(bool enter) {
  calcfile::ProgramSettings s;
  s.name = "GREY";
  s.endByTime = false;
  s.keyEnter = enter;
  return s;
}

class PlusRun : public ::testing::TestWithParam<Machine> {
 protected:
  void SetUp() override {
    ASSERT_TRUE(calcfile::LoadTemplate(QUORVANE_CONFIG8X_DAT, calcfile::kTi83Plus, tpl_))
        << QUORVANE_CONFIG8X_DAT;
    BandsAndCheckerboard(levels_);
  }

  void Save(const calcfile::ProgramSettings& settings) {
    calcfile::PlaneSet planes;
    ASSERT_TRUE(calcfile::FillProgram(levels_, kSeed, settings, tpl_, planes));
    const std::vector<std::uint8_t> file(tpl_.bytes, tpl_.bytes + tpl_.size());
    std::string error;
    ASSERT_TRUE(calc_.LoadProgramFile(file, &error)) << error;
  }

  RunOptions Options(std::uint64_t maxTStates, std::vector<KeyPress> keys = {}) const {
    RunOptions options;
    options.model = GetParam().model;
    options.cpuSpeed = GetParam().cpuSpeed;
    options.lcdMinGap = GetParam().lcdGap;
    options.lcdDelay = ti83::ScaledLcdDelay(ti83::Spec(GetParam().model), GetParam().waitFactor);
    options.maxTStates = maxTStates;
    options.keys = std::move(keys);
    return options;
  }

  RunResult Run(std::uint64_t maxTStates, std::vector<KeyPress> keys = {}) {
    return calc_.Run(Options(maxTStates, std::move(keys)));
  }

  static std::uint64_t GreyCycle() { return 4 * kMaxPlanePeriod; }

  // No LCD, keypad or memory faults, no OS calls, and a sound calculator
  // (speed port included) when it returned.
  static void ExpectClean(const RunResult& r) {
    EXPECT_EQ(r.lcdViolations, 0);
    EXPECT_EQ(r.lcdForbiddenCommands, 0);
    EXPECT_EQ(r.lcdStatusReads, 0);
    EXPECT_EQ(r.absentPortWrites, 0);
    EXPECT_EQ(r.keypadEarlyReads, 0);
    EXPECT_EQ(r.strayWriteCount, 0)
        << "first at " << (r.strayWrites.empty() ? 0 : r.strayWrites[0].address);
    if (r.reason == EndReason::Returned) {
      for (const std::string& problem : r.exit.Problems()) ADD_FAILURE() << problem;
    }
  }

  // A run that a key press ended: the picture stops within a grey cycle of
  // the press, and the program returns only once the key is let go.
  void ExpectEndedByKey(const RunResult& r, std::uint64_t pressAt, std::uint64_t releaseAt) {
    ASSERT_EQ(r.reason, EndReason::Returned) << r.error;
    ASSERT_FALSE(r.planeStarts.empty());
    EXPECT_GE(r.planeStarts.back(), pressAt);
    EXPECT_LE(r.planeStarts.back() - pressAt, GreyCycle());
    EXPECT_GE(r.endTState, releaseAt);
    EXPECT_LE(r.endTState, std::max(releaseAt, r.planeStarts.back() + kMaxPlanePeriod) + 1000);
  }

  calcfile::ProgramTemplate tpl_;
  calcfile::LevelGrid levels_{};
  ti83::Calculator calc_;
};

TEST_P(PlusRun, EveryPixelIsDarkForItsLevelsShareOfTheTime) {
  Save(KeyEnding(false));
  RunOptions options = Options(0);
  options.windowStart = kSecond / 10;
  options.windowEnd = options.windowStart + 2 * kSecond;
  options.maxTStates = options.windowEnd;
  const RunResult r = calc_.Run(options);
  ASSERT_EQ(r.reason, EndReason::TimedOut) << "a key-ending program ended by itself";
  ExpectClean(r);
  programtest::ExpectDarkForEachLevel(r, levels_);
}

TEST_P(PlusRun, PlanesFollowEachOtherEvenlyAndFastEnough) {
  Save(KeyEnding(true));
  const RunResult r = Run(kSecond / 2);
  ExpectClean(r);
  const ti83::PeriodStats periods = ti83::IntervalStats(r.planeStarts);
  ASSERT_GE(periods.count, 4u);
  EXPECT_LE(periods.max, kMaxPlanePeriod);
  EXPECT_EQ(periods.max, periods.min) << "planes shown for unequal times";
  // Whatever the wait states, the gap is the driver's 10 us and more.
  EXPECT_GE(r.lcdTightestGap, 66u);
}

TEST_P(PlusRun, TimeEndingsWithinOnePercent) {
  for (int seconds : {0, 1, 10, 60}) {
    SCOPED_TRACE(std::to_string(seconds) + " s");
    Save(TimeEnding(seconds));
    const std::uint64_t wanted = seconds * kSecond;
    // Enter held all along: a timed program ignores the keys.
    const RunResult r = Run(wanted + wanted / 50 + GreyCycle(), {{Key::Enter, 0, UINT64_MAX}});
    ASSERT_EQ(r.reason, EndReason::Returned) << r.error;
    ExpectClean(r);
    if (seconds == 0) {
      EXPECT_LE(r.endTState, kMaxPlanePeriod * 2);
    } else {
      EXPECT_NEAR(static_cast<double>(r.endTState), static_cast<double>(wanted), wanted / 100.0);
      // The planes of a timed program, the exit clear left out, meet the goal too.
      std::vector<std::uint64_t> starts = r.planeStarts;
      starts.pop_back();
      const ti83::PeriodStats periods = ti83::IntervalStats(starts);
      EXPECT_LE(periods.max, kMaxPlanePeriod);
      EXPECT_EQ(periods.max, periods.min) << "planes shown for unequal times";
    }
  }
}

struct KeyCase {
  bool enterChosen;
  Key pressed;
  bool ends;
};

TEST_P(PlusRun, EachKeyEndsOnlyItsOwnProgramAfterRelease) {
  const KeyCase cases[] = {{true, Key::Enter, true},
                           {true, Key::Clear, false},
                           {false, Key::Clear, true},
                           {false, Key::Enter, false},
                           {true, Key::Up, false}};
  const std::uint64_t pressAt = kSecond / 2, releaseAt = pressAt + kSecond / 10;
  for (const KeyCase& c : cases) {
    SCOPED_TRACE(std::string(c.enterChosen ? "Enter" : "Clear") + " program, " +
                 ti83::KeyName(c.pressed) + " pressed");
    Save(KeyEnding(c.enterChosen));
    const RunResult r = Run(pressAt + kSecond / 2, {{c.pressed, pressAt, releaseAt}});
    ExpectClean(r);
    if (c.ends) {
      ExpectEndedByKey(r, pressAt, releaseAt);
    } else {
      EXPECT_EQ(r.reason, EndReason::TimedOut);
    }
  }
}

TEST_P(PlusRun, EnterStillDownFromTheStartDoesNotEndTheProgram) {
  Save(KeyEnding(true));
  const std::uint64_t releasedAt = kSecond / 3, pressAt = kSecond;
  const RunResult r = Run(
      2 * kSecond, {{Key::Enter, 0, releasedAt}, {Key::Enter, pressAt, pressAt + kSecond / 10}});
  ExpectEndedByKey(r, pressAt, pressAt + kSecond / 10);
  ExpectClean(r);
  ASSERT_FALSE(r.planeStarts.empty());
  EXPECT_GE(r.planeStarts.front(), releasedAt);
}

INSTANTIATE_TEST_SUITE_P(Machines, PlusRun, ::testing::ValuesIn(kMachines), MachineName);

// The same picture, settings and seed: the TI-83 and the TI-83 Plus programs
// show the same levels.
TEST(BothPrograms, ShowTheSameLevels) {
  calcfile::LevelGrid levels;
  BandsAndCheckerboard(levels);
  std::vector<double> dark[2];
  const struct {
    const calcfile::Calculator* calculator;
    const char* path;
    ti83::Model model;
  } runs[] = {{&calcfile::kTi83, QUORVANE_CONFIG_DAT, ti83::Model::TI83},
              {&calcfile::kTi83Plus, QUORVANE_CONFIG8X_DAT, ti83::Model::TI83Plus}};
  for (int i = 0; i < 2; ++i) {
    calcfile::ProgramTemplate tpl;
    ASSERT_TRUE(calcfile::LoadTemplate(runs[i].path, *runs[i].calculator, tpl));
    calcfile::PlaneSet planes;
    ASSERT_TRUE(calcfile::FillProgram(levels, kSeed, KeyEnding(true), tpl, planes));
    ti83::Calculator calc;
    std::string error;
    ASSERT_TRUE(calc.LoadProgramFile({tpl.bytes, tpl.bytes + tpl.size()}, &error)) << error;
    RunOptions options;
    options.model = runs[i].model;
    options.windowStart = kSecond / 10;
    options.windowEnd = options.windowStart + kSecond;
    options.maxTStates = options.windowEnd;
    const RunResult r = calc.Run(options);
    ASSERT_EQ(r.reason, EndReason::TimedOut);
    for (int y = 0; y < calcfile::kScreenHeight; ++y)
      for (int x = 0; x < calcfile::kScreenWidth; ++x) dark[i].push_back(r.DarkFraction(x, y));
  }
  int differ = 0;
  for (std::size_t p = 0; p < dark[0].size(); ++p)
    if (std::lround(dark[0][p] * 4) != std::lround(dark[1][p] * 4)) ++differ;
  EXPECT_EQ(differ, 0);
}

}  // namespace
