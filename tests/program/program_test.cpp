// The calculator program end to end: the built "config.dat", patched the way a
// save patches it, runs on the TI-83 machine model. Shows grey by plane
// timing, ends after the time or on the chosen key, and leaves the calculator
// sound.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <ostream>
#include <string>
#include <utility>
#include <vector>

#include "calcfile/calcfile.h"
#include "tests/program/dark_fraction.h"
#include "ti83model/calculator.h"

namespace {

namespace fs = std::filesystem;
using ti83::EndReason;
using ti83::Key;
using ti83::KeyPress;
using ti83::RunOptions;
using ti83::RunResult;

constexpr std::uint64_t kSecond = 6'000'000;       // T-states at 6 MHz
constexpr std::uint64_t kMaxPlanePeriod = 55'000;  // T-states a plane is shown, at most
constexpr std::uint64_t kGreyCycle = 4 * kMaxPlanePeriod;
// The spacing the viewer keeps between LCD accesses: 9 T-states (15%) beyond
// the driver's 60, for units whose RC clock runs fast.
constexpr int kLcdGap = 69;
constexpr std::uint32_t kSeed = 1234;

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
  s.endByTime = true;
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

// The built template, saved with settings, as the model loads it.
class ProgramRun : public ::testing::Test {
 protected:
  void SetUp() override {
    ASSERT_TRUE(calcfile::LoadTemplate(QUORVANE_CONFIG_DAT, calcfile::kTi83, tpl_))
        << QUORVANE_CONFIG_DAT;
    BandsAndCheckerboard(levels_);
  }

  // Patches the template like a save (in place, like the tool does) and loads
  // the result into the model.
  void Save(const calcfile::ProgramSettings& settings) {
    calcfile::PlaneSet planes;
    calcfile::FillProgram(levels_, kSeed, settings, tpl_, planes);
    const std::vector<std::uint8_t> file(tpl_.bytes, tpl_.bytes + calcfile::kTi83.fileSize);
    std::string error;
    ASSERT_TRUE(calc_.LoadProgramFile(file, &error)) << error;
  }

  RunResult Run(std::uint64_t maxTStates, std::vector<KeyPress> keys = {}) {
    RunOptions options;
    options.maxTStates = maxTStates;
    options.lcdMinGap = kLcdGap;
    options.keys = std::move(keys);
    return calc_.Run(options);
  }

  // What every run must leave: no LCD, keypad or memory faults, and a sound
  // calculator when it returned.
  static void ExpectClean(const RunResult& r) {
    EXPECT_EQ(r.lcdViolations, 0);
    EXPECT_EQ(r.lcdForbiddenCommands, 0);
    EXPECT_EQ(r.keypadEarlyReads, 0);
    EXPECT_EQ(r.strayWriteCount, 0)
        << "first at " << (r.strayWrites.empty() ? 0 : r.strayWrites[0].address);
    if (r.reason == EndReason::Returned) {
      for (const std::string& problem : r.exit.Problems()) ADD_FAILURE() << problem;
    }
  }

  calcfile::ProgramTemplate tpl_;
  calcfile::LevelGrid levels_{};
  ti83::Calculator calc_;
};

// ---- The template -------------------------------------------------------------------

TEST_F(ProgramRun, TemplateIsAProgramFileWithDefaultsAndAClearKeyFlag) {
  std::ifstream in(QUORVANE_CONFIG_DAT, std::ios::binary);
  const std::vector<std::uint8_t> file((std::istreambuf_iterator<char>(in)),
                                       std::istreambuf_iterator<char>());
  ASSERT_EQ(file.size(), calcfile::kTi83.fileSize);
  EXPECT_EQ(calcfile::ComputeChecksum(calcfile::kTi83, file.data()), file[6571] | file[6572] << 8);
  EXPECT_EQ(std::string(file.begin() + 60, file.begin() + 68), "ZPICTURE");
  EXPECT_EQ(std::string(file.begin() + 6555, file.begin() + 6560), "100C8");
  EXPECT_NE(file[calcfile::kTi83.keyFlagOffset], '1');

  std::string error;
  ASSERT_TRUE(calc_.LoadProgramFile(file, &error)) << error;
  // 168 bytes of code, four planes, and the five bytes of settings.
  EXPECT_EQ(calc_.Program().size(), 168u + 4 * 768 + 5);
}

TEST_F(ProgramRun, UnsavedTemplateShowsABlankScreenForTenSeconds) {
  std::string error;
  ASSERT_TRUE(calc_.LoadProgramPath(QUORVANE_CONFIG_DAT, &error)) << error;
  const RunResult r = Run(11 * kSecond);
  ASSERT_EQ(r.reason, EndReason::Returned) << r.error;
  EXPECT_NEAR(static_cast<double>(r.endTState), 10.0 * kSecond, 0.01 * 10 * kSecond);
  ExpectClean(r);
}

// ---- Grey levels and plane timing ------------------------------------------------------

TEST_F(ProgramRun, EveryPixelIsDarkForItsLevelsShareOfTheTime) {
  Save(KeyEnding(false));
  RunOptions options;
  options.lcdMinGap = kLcdGap;
  options.windowStart = kSecond / 10;  // past the first grey cycles
  options.windowEnd = options.windowStart + 2 * kSecond;
  options.maxTStates = options.windowEnd;
  const RunResult r = calc_.Run(options);
  ASSERT_EQ(r.reason, EndReason::TimedOut) << "a key-ending program ended by itself";
  ExpectClean(r);

  programtest::ExpectDarkForEachLevel(r, levels_);
}

TEST_F(ProgramRun, PlanesFollowEachOtherEvenlyAndFastEnough) {
  Save(KeyEnding(true));
  const RunResult r = Run(kSecond / 2);
  ExpectClean(r);
  const ti83::PeriodStats periods = ti83::IntervalStats(r.planeStarts);
  ASSERT_GE(periods.count, 8u);
  EXPECT_LE(periods.max, kMaxPlanePeriod);
  EXPECT_LE(periods.max - periods.min, periods.min / 100) << "planes shown for unequal times";
  std::printf("plane period %llu..%llu T-states\n", static_cast<unsigned long long>(periods.min),
              static_cast<unsigned long long>(periods.max));
}

// The LCD margin: every access comes 69 T-states after the one before, so a
// driver needing up to 69 T-states at the nominal clock (a unit running up to
// 15% fast) is served in time, and one needing 70 is not.
class LcdMargin : public ProgramRun, public ::testing::WithParamInterface<std::pair<int, bool>> {};

TEST_P(LcdMargin, CoversUnitsUpToFifteenPercentFast) {
  const auto [gap, served] = GetParam();
  Save(KeyEnding(true));
  RunOptions options;
  options.lcdMinGap = gap;
  options.maxTStates = kSecond / 10;
  const RunResult r = calc_.Run(options);
  EXPECT_EQ(r.lcdViolations == 0, served) << gap << " T-states: " << r.lcdViolations;
}

INSTANTIATE_TEST_SUITE_P(Table, LcdMargin,
                         ::testing::Values(std::make_pair(60, true), std::make_pair(66, true),
                                           std::make_pair(69, true), std::make_pair(70, false)));

// ---- Time endings ----------------------------------------------------------------------

struct TimeCase {
  int seconds;
  const char* keyHeld;  // a key held all along, which a timed program ignores
};

void PrintTo(const TimeCase& c, std::ostream* os) {
  *os << c.seconds << " s" << (c.keyHeld ? std::string(", ") + c.keyHeld + " held" : "");
}

class TimeEnd : public ProgramRun, public ::testing::WithParamInterface<TimeCase> {};

TEST_P(TimeEnd, ReturnsAfterTheChosenTime) {
  const TimeCase& c = GetParam();
  Save(TimeEnding(c.seconds));
  std::vector<KeyPress> keys;
  if (c.keyHeld != nullptr) {
    Key key;
    ASSERT_TRUE(ti83::KeyFromName(c.keyHeld, &key));
    keys.push_back({key, 0, UINT64_MAX});
  }
  const std::uint64_t wanted = c.seconds * kSecond;
  const RunResult r = Run(wanted + wanted / 50 + kGreyCycle, keys);
  ASSERT_EQ(r.reason, EndReason::Returned) << r.error;
  ExpectClean(r);
  if (c.seconds == 0) {
    EXPECT_LE(r.endTState, kGreyCycle);
  } else {
    EXPECT_NEAR(static_cast<double>(r.endTState), static_cast<double>(wanted), wanted / 100.0);
  }
  std::printf("%d s: returned after %llu T-states (%+.3f%%)\n", c.seconds,
              static_cast<unsigned long long>(r.endTState),
              wanted ? 100.0 * (static_cast<double>(r.endTState) - wanted) / wanted : 0.0);
}

INSTANTIATE_TEST_SUITE_P(Table, TimeEnd,
                         ::testing::Values(TimeCase{0, nullptr}, TimeCase{1, nullptr},
                                           TimeCase{10, nullptr}, TimeCase{60, nullptr},
                                           TimeCase{1, "enter"}, TimeCase{1, "clear"}),
                         [](const ::testing::TestParamInfo<TimeCase>& info) {
                           return std::to_string(info.param.seconds) + "s" +
                                  (info.param.keyHeld ? std::string("_") + info.param.keyHeld
                                                      : std::string());
                         });

// ---- Key endings -----------------------------------------------------------------------

constexpr std::uint64_t kPressAt = kSecond / 2;
constexpr std::uint64_t kHold = kSecond / 10;    // how long a key stays down
constexpr std::uint64_t kReleaseLatency = 1000;  // T-states from letting go to the return

// Checks a run that a key press ended: the picture stops (the screen is
// cleared) within one grey cycle of the press, and the program returns as soon
// as the key is let go, so the OS does not see the key as a new press.
void ExpectEndedByKey(const RunResult& r, std::uint64_t pressAt, std::uint64_t releaseAt) {
  ASSERT_EQ(r.reason, EndReason::Returned) << r.error;
  ASSERT_FALSE(r.planeStarts.empty());
  EXPECT_GE(r.planeStarts.back(), pressAt);
  EXPECT_LE(r.planeStarts.back() - pressAt, kGreyCycle) << "the picture went on after the press";
  // The screen is cleared (one pass, shorter than a plane period) before the
  // program looks for the release.
  const std::uint64_t cleared = r.planeStarts.back() + kMaxPlanePeriod;
  EXPECT_GE(r.endTState, releaseAt);
  EXPECT_LE(r.endTState, std::max(releaseAt, cleared) + kReleaseLatency);
}

struct KeyCase {
  const char* name;
  bool enterChosen;
  const char* pressed;  // held from kPressAt for kHold
  bool ends;
};

void PrintTo(const KeyCase& c, std::ostream* os) {
  *os << c.name;
}

class KeyEnd : public ProgramRun, public ::testing::WithParamInterface<KeyCase> {};

TEST_P(KeyEnd, EndsOnlyOnTheChosenKey) {
  const KeyCase& c = GetParam();
  Save(KeyEnding(c.enterChosen));
  Key key;
  ASSERT_TRUE(ti83::KeyFromName(c.pressed, &key));
  const RunResult r = Run(kPressAt + kSecond / 2, {{key, kPressAt, kPressAt + kHold}});
  ExpectClean(r);
  if (c.ends) {
    ExpectEndedByKey(r, kPressAt, kPressAt + kHold);
  } else {
    EXPECT_EQ(r.reason, EndReason::TimedOut);
  }
}

INSTANTIATE_TEST_SUITE_P(Table, KeyEnd,
                         ::testing::Values(KeyCase{"EnterEndsEnter", true, "enter", true},
                                           KeyCase{"ClearKeepsEnter", true, "clear", false},
                                           KeyCase{"ClearEndsClear", false, "clear", true},
                                           KeyCase{"EnterKeepsClear", false, "enter", false},
                                           KeyCase{"UpKeepsEnter", true, "up", false},
                                           KeyCase{"LeftKeepsClear", false, "left", false},
                                           KeyCase{"AddKeepsEnter", true, "add", false}),
                         [](const ::testing::TestParamInfo<KeyCase>& info) {
                           return std::string(info.param.name);
                         });

TEST_F(ProgramRun, AllArrowsHeldEndNeitherKeyProgram) {
  for (bool enter : {true, false}) {
    Save(KeyEnding(enter));
    std::vector<KeyPress> keys;
    for (Key k : {Key::Up, Key::Down, Key::Left, Key::Right}) keys.push_back({k, 0, UINT64_MAX});
    const RunResult r = Run(kSecond / 2, keys);
    EXPECT_EQ(r.reason, EndReason::TimedOut) << (enter ? "Enter" : "Clear");
    ExpectClean(r);
  }
}

TEST_F(ProgramRun, KeyStillHeldKeepsTheScreenClearAndTheProgramWaiting) {
  Save(KeyEnding(true));
  const RunResult r = Run(2 * kSecond, {{Key::Enter, kPressAt, UINT64_MAX}});
  EXPECT_EQ(r.reason, EndReason::TimedOut);
  EXPECT_TRUE(r.exit.screenClear);
  ASSERT_FALSE(r.planeStarts.empty());
  EXPECT_LE(r.planeStarts.back() - kPressAt, kGreyCycle);
  ExpectClean(r);
}

TEST_F(ProgramRun, ClearSaveAfterAnEnterSaveWaitsForClear) {
  Save(KeyEnding(true));
  Save(KeyEnding(false));  // the same template, patched again in place
  RunResult r = Run(kPressAt + kSecond / 2, {{Key::Enter, kPressAt, kPressAt + kHold}});
  EXPECT_EQ(r.reason, EndReason::TimedOut) << "Enter ended a Clear program";
  r = Run(kPressAt + kSecond / 2, {{Key::Clear, kPressAt, kPressAt + kHold}});
  ExpectEndedByKey(r, kPressAt, kPressAt + kHold);
  ExpectClean(r);
}

TEST_F(ProgramRun, KeyStillDownFromTheStartDoesNotEndTheProgram) {
  // Enter starts the program on the calculator and may still be down when it
  // runs: the picture waits for its release, and the next press ends it.
  Save(KeyEnding(true));
  const std::uint64_t releasedAt = kSecond / 3;
  const std::uint64_t pressAt = kSecond;
  const RunResult r =
      Run(2 * kSecond, {{Key::Enter, 0, releasedAt}, {Key::Enter, pressAt, pressAt + kHold}});
  ExpectEndedByKey(r, pressAt, pressAt + kHold);
  ExpectClean(r);
  ASSERT_FALSE(r.planeStarts.empty());
  EXPECT_GE(r.planeStarts.front(), releasedAt);
  EXPECT_LE(r.planeStarts.front() - releasedAt, kMaxPlanePeriod);
}

TEST_F(ProgramRun, ShortestPressIsStillSeen) {
  // A key down for one plane period is caught by the next check at the latest.
  Save(KeyEnding(true));
  const RunResult r = Run(kSecond, {{Key::Enter, kPressAt, kPressAt + kMaxPlanePeriod}});
  ExpectEndedByKey(r, kPressAt, kPressAt + kMaxPlanePeriod);
  ExpectClean(r);
}

// ---- The packer --------------------------------------------------------------------------

// Runs the packer for a calculator on `codeSize` bytes of code; returns its
// exit status.
int PackCode(const calcfile::Calculator& calculator, std::size_t codeSize, const fs::path& dir,
             std::string* errorText) {
  const fs::path bin = dir / "code.bin";
  const fs::path out = dir / "out.dat";
  const fs::path err = dir / "err.txt";
  std::ofstream(bin, std::ios::binary) << std::string(codeSize, '\xC9');
  const std::string command = std::string("\"") + QUORVANE_PACK_TEMPLATE + "\" " +
                              std::string(calculator.id) + " \"" + bin.string() + "\" \"" +
                              out.string() + "\" >/dev/null 2>\"" + err.string() + "\"";
  const int status = std::system(command.c_str());
  std::ifstream in(err);
  errorText->assign(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
  return status;
}

TEST(Packer, FailsWhenTheCodeOutgrowsItsRoom) {
  const fs::path dir = fs::path(testing::TempDir()) / "quorvane_pack_test";
  fs::remove_all(dir);
  fs::create_directories(dir);
  std::string error;

  for (const calcfile::Calculator* c : calcfile::kCalculators) {
    SCOPED_TRACE(std::string(c->id));
    EXPECT_EQ(PackCode(*c, c->codeRoom, dir, &error), 0) << error;
    EXPECT_EQ(fs::file_size(dir / "out.dat"), c->fileSize);
    fs::remove(dir / "out.dat");

    EXPECT_NE(PackCode(*c, c->codeRoom + 1, dir, &error), 0);
    EXPECT_NE(error.find(std::to_string(c->codeRoom + 1) + " bytes"), std::string::npos) << error;
    EXPECT_FALSE(fs::exists(dir / "out.dat"));

    EXPECT_NE(PackCode(*c, 0, dir, &error), 0);
  }
  fs::remove_all(dir);
}

}  // namespace
