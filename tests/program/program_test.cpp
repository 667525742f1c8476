// The calculator programs end to end, one table over the machines: the built
// template of each calculator, patched the way a save patches it, runs on the
// machine model as a TI-83, a TI-83 Plus, and a TI-84 Plus started at 6 or
// 15 MHz with the LCD's wait states (ports 29h-2Ch) off, at the OS's values
// and doubled. Shows grey by plane timing, ends after the time or on the
// chosen key, and leaves the calculator sound.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <ostream>
#include <string>
#include <tuple>
#include <vector>

#include "calcfile/calcfile.h"
#include "fileio/file_io.h"
#include "tests/program/program_runs.h"
#include "ti83model/calculator.h"

namespace {

namespace fs = std::filesystem;
using programtest::KeyEnding;
using programtest::MachineSetup;
using programtest::TimeEnding;
using ti83::EndReason;
using ti83::Key;
using ti83::KeyPress;
using ti83::Model;
using ti83::RunOptions;
using ti83::RunResult;

constexpr std::uint64_t kSecond = 6'000'000;  // T-states at 6 MHz
constexpr std::uint32_t kSeed = 1234;

// A machine the program runs on, and what it must manage there.
struct Machine {
  const char* name;
  MachineSetup setup;
  // The driver's minimum gap the program must keep, wall T-states at 6 MHz:
  // a margin over its 60 (10 us).
  int lcdGap;
  std::uint64_t maxPlanePeriod;  // T-states a plane is shown, at most
};

void PrintTo(const Machine& m, std::ostream* os) {
  *os << m.name;
}

// The TI-83's viewer keeps 9 T-states (15%) beyond the driver's 60, for
// units whose RC clock runs fast, and shows a plane in 55,000 T-states; the
// Plus family's goal is 25 grey cycles a second, a plane in 60,000.
const Machine kMachines[] = {
    {"TI83", {&calcfile::kTi83, Model::TI83, 0, 0}, 69, 55'000},
    {"TI83Plus", {&calcfile::kTi83Plus, Model::TI83Plus, 0, 1}, 66, 60'000},
    {"TI84Plus6MHzNoWaits", {&calcfile::kTi83Plus, Model::TI84Plus, 0, 0}, 66, 60'000},
    {"TI84Plus6MHz", {&calcfile::kTi83Plus, Model::TI84Plus, 0, 1}, 66, 60'000},
    {"TI84Plus6MHzDoubleWaits", {&calcfile::kTi83Plus, Model::TI84Plus, 0, 2}, 66, 60'000},
    {"TI84Plus15MHz", {&calcfile::kTi83Plus, Model::TI84Plus, 1, 1}, 66, 60'000},
    {"TI84Plus15MHzDoubleWaits", {&calcfile::kTi83Plus, Model::TI84Plus, 1, 2}, 66, 60'000},
};

const Machine& MachineNamed(const char* name) {
  for (const Machine& m : kMachines)
    if (std::string(m.name) == name) return m;
  ADD_FAILURE() << "no machine " << name;
  return kMachines[0];
}

std::string MachineName(const ::testing::TestParamInfo<Machine>& info) {
  return info.param.name;
}

// Fails the test for every pixel whose dark fraction lies more than 0.02 from
// level / 4, naming the first ten.
void ExpectDarkForEachLevel(const RunResult& r, const calcfile::LevelGrid& levels) {
  int wrong = 0;
  for (int y = 0; y < calcfile::kScreenHeight; ++y)
    for (int x = 0; x < calcfile::kScreenWidth; ++x) {
      const double expected = levels[y][x] / 4.0;
      const double shown = r.DarkFraction(x, y);
      if (std::abs(shown - expected) > 0.02 && ++wrong <= 10)
        ADD_FAILURE() << "pixel (" << x << ", " << y << ") level " << int{levels[y][x]} << " dark "
                      << shown;
    }
  EXPECT_EQ(wrong, 0);
}

// The built template of the machine's calculator, saved with settings, as
// the model loads it.
class ProgramRun {
 protected:
  void Start(const Machine& machine) {
    machine_ = &machine;
    const calcfile::Calculator& calculator = *machine.setup.calculator;
    ASSERT_TRUE(fileio::LoadTemplate(programtest::TemplatePath(calculator), calculator, tpl_))
        << programtest::TemplatePath(calculator);
    programtest::BandsAndCheckerboard(levels_);
  }

  void Save(const calcfile::ProgramSettings& settings) {
    const calcfile::Status loaded = programtest::SaveAndLoad(levels_, kSeed, settings, tpl_, calc_);
    ASSERT_TRUE(loaded) << loaded.reason();
  }

  RunOptions Options(std::uint64_t maxTStates, std::vector<KeyPress> keys = {}) const {
    RunOptions options = programtest::MachineOptions(machine_->setup, maxTStates);
    options.lcdMinGap = machine_->lcdGap;
    options.keys = std::move(keys);
    return options;
  }

  RunResult RunFor(std::uint64_t maxTStates, std::vector<KeyPress> keys = {}) {
    return calc_.Run(Options(maxTStates, std::move(keys)));
  }

  std::uint64_t MaxPlanePeriod() const { return machine_->maxPlanePeriod; }
  std::uint64_t GreyCycle() const { return 4 * MaxPlanePeriod(); }

  // Planes shown for equal times, each fast enough.
  void ExpectEvenPlanes(const ti83::PeriodStats& periods) const {
    EXPECT_LE(periods.max, MaxPlanePeriod());
    EXPECT_EQ(periods.max, periods.min) << "planes shown for unequal times";
  }

  // What every run must leave: no LCD, keypad or memory faults, no writes to
  // ports the machine lacks, no status reads where the driver has no working
  // busy flag, and a sound calculator when it returned.
  void ExpectClean(const RunResult& r) const {
    EXPECT_EQ(r.lcdViolations, 0);
    EXPECT_EQ(r.lcdForbiddenCommands, 0);
    if (!ti83::Spec(machine_->setup.model).lcdBusyFlag) {
      EXPECT_EQ(r.lcdStatusReads, 0);
    }
    EXPECT_EQ(r.absentPortWrites, 0);
    EXPECT_EQ(r.keypadEarlyReads, 0);
    EXPECT_EQ(r.strayWriteCount, 0)
        << "first at " << (r.strayWrites.empty() ? 0 : r.strayWrites[0].address);
    if (r.reason == EndReason::Returned) {
      for (const std::string& problem : r.exit.Problems()) ADD_FAILURE() << problem;
    }
  }

  // A run that a key press ended: the picture stops (the screen is cleared)
  // within one grey cycle of the press, and the program returns as soon as
  // the key is let go, so the OS does not see the key as a new press.
  void ExpectEndedByKey(const RunResult& r, std::uint64_t pressAt, std::uint64_t releaseAt) const {
    constexpr std::uint64_t kReleaseLatency = 1000;  // T-states from letting go to the return
    ASSERT_EQ(r.reason, EndReason::Returned) << r.error;
    ASSERT_FALSE(r.planeStarts.empty());
    EXPECT_GE(r.planeStarts.back(), pressAt);
    EXPECT_LE(r.planeStarts.back() - pressAt, GreyCycle()) << "the picture went on after the press";
    // The screen is cleared (one pass, shorter than a plane period) before the
    // program looks for the release.
    const std::uint64_t cleared = r.planeStarts.back() + MaxPlanePeriod();
    EXPECT_GE(r.endTState, releaseAt);
    EXPECT_LE(r.endTState, std::max(releaseAt, cleared) + kReleaseLatency);
  }

  const Machine* machine_ = nullptr;
  calcfile::ProgramTemplate tpl_;
  calcfile::LevelGrid levels_{};
  ti83::Calculator calc_;
};

class OnEachMachine : public ProgramRun, public ::testing::TestWithParam<Machine> {
 protected:
  void SetUp() override { Start(GetParam()); }
};

// ---- The template ----------------------------------------------------------------------

class Template : public ::testing::TestWithParam<const calcfile::Calculator*> {};

TEST_P(Template, IsAProgramFileWithDefaultsAndAClearKeyFlag) {
  const calcfile::Calculator& c = *GetParam();
  std::ifstream in(programtest::TemplatePath(c), std::ios::binary);
  const std::vector<std::uint8_t> file((std::istreambuf_iterator<char>(in)),
                                       std::istreambuf_iterator<char>());
  ASSERT_EQ(file.size(), c.fileSize);
  EXPECT_EQ(calcfile::ComputeChecksum(c, file.data()),
            file[c.checksumOffset()] | file[c.checksumOffset() + 1] << 8);
  EXPECT_EQ(std::string(file.begin() + calcfile::kNameOffset,
                        file.begin() + calcfile::kNameOffset + calcfile::kMaxNameLength),
            calcfile::kDefaultName);
  // The template's key flag is Clear's: a save with Enter writes another.
  calcfile::ProgramTemplate tpl;
  ASSERT_TRUE(calcfile::LoadTemplateBytes(c, file.data(), file.size(), tpl));
  calcfile::WriteKeyEnding(true, tpl);
  EXPECT_NE(file[c.keyFlagOffset], tpl.bytes[c.keyFlagOffset]);

  ti83::Calculator calc;
  const calcfile::Status loaded = calc.LoadProgramFile(file);
  ASSERT_TRUE(loaded) << loaded.reason();
  // The code, the four planes and the settings, up to the key flag.
  EXPECT_EQ(calc.Program().size(),
            (c.keyFlagOffset + c.bytesPerValue() - c.codeOffset()) / c.bytesPerValue());
}

INSTANTIATE_TEST_SUITE_P(Calculators, Template, ::testing::ValuesIn(calcfile::kCalculators),
                         [](const ::testing::TestParamInfo<const calcfile::Calculator*>& info) {
                           return std::string(info.param->id);
                         });

TEST_P(OnEachMachine, UnsavedTemplateShowsABlankScreenForTenSeconds) {
  const calcfile::Status loaded =
      calc_.LoadProgramPath(programtest::TemplatePath(*GetParam().setup.calculator));
  ASSERT_TRUE(loaded) << loaded.reason();
  const RunResult r = RunFor(11 * kSecond);
  ASSERT_EQ(r.reason, EndReason::Returned) << r.error;
  EXPECT_NEAR(static_cast<double>(r.endTState), 10.0 * kSecond, 0.01 * 10 * kSecond);
  ExpectClean(r);
}

// ---- Grey levels and plane timing --------------------------------------------------------

TEST_P(OnEachMachine, EveryPixelIsDarkForItsLevelsShareOfTheTime) {
  Save(KeyEnding(false));
  RunOptions options = Options(0);
  options.windowStart = kSecond / 10;  // past the first grey cycles
  options.windowEnd = options.windowStart + 2 * kSecond;
  options.maxTStates = options.windowEnd;
  const RunResult r = calc_.Run(options);
  ASSERT_EQ(r.reason, EndReason::TimedOut) << "a key-ending program ended by itself";
  ExpectClean(r);
  ExpectDarkForEachLevel(r, levels_);
}

TEST_P(OnEachMachine, PlanesFollowEachOtherEvenlyAndFastEnough) {
  Save(KeyEnding(true));
  const RunResult r = RunFor(kSecond / 2);
  ExpectClean(r);
  const ti83::PeriodStats periods = ti83::IntervalStats(r.planeStarts);
  ASSERT_GE(periods.count, 8u);
  ExpectEvenPlanes(periods);
  // Whatever the wait states, the gap is the driver's and its margin.
  EXPECT_GE(r.lcdTightestGap, static_cast<std::uint64_t>(GetParam().lcdGap));
}

// The LCD margin: the TI-83's viewer spaces every access 69 T-states after the
// one before, so a driver needing up to 69 T-states at the nominal clock (a
// unit running up to 15% fast) is served in time, and one needing 70 is not.
struct MarginCase {
  const char* machine;
  int gap;
  bool served;
};

void PrintTo(const MarginCase& c, std::ostream* os) {
  *os << c.machine << " " << c.gap;
}

class LcdMargin : public ProgramRun, public ::testing::TestWithParam<MarginCase> {};

TEST_P(LcdMargin, CoversUnitsUpToFifteenPercentFast) {
  const MarginCase& c = GetParam();
  Start(MachineNamed(c.machine));
  Save(KeyEnding(true));
  RunOptions options = Options(kSecond / 10);
  options.lcdMinGap = c.gap;
  const RunResult r = calc_.Run(options);
  EXPECT_EQ(r.lcdViolations == 0, c.served) << c.gap << " T-states: " << r.lcdViolations;
}

INSTANTIATE_TEST_SUITE_P(
    Table, LcdMargin,
    ::testing::Values(MarginCase{"TI83", 60, true}, MarginCase{"TI83", 66, true},
                      MarginCase{"TI83", 69, true}, MarginCase{"TI83", 70, false}),
    [](const ::testing::TestParamInfo<MarginCase>& info) {
      return std::string(info.param.machine) + "_" + std::to_string(info.param.gap);
    });

// ---- Time endings ----------------------------------------------------------------------

struct TimeCase {
  int seconds;
  const char* keyHeld;  // a key held all along, which a timed program ignores
};

class TimeEnd : public ProgramRun, public ::testing::TestWithParam<std::tuple<Machine, TimeCase>> {
 protected:
  void SetUp() override { Start(std::get<0>(GetParam())); }
};

TEST_P(TimeEnd, ReturnsAfterTheChosenTimeWithEvenPlanes) {
  const TimeCase& c = std::get<1>(GetParam());
  Save(TimeEnding(c.seconds));
  std::vector<KeyPress> keys;
  if (c.keyHeld != nullptr) {
    Key key;
    ASSERT_TRUE(ti83::KeyFromName(c.keyHeld, &key));
    keys.push_back({key, 0, UINT64_MAX});
  }
  const std::uint64_t wanted = c.seconds * kSecond;
  const RunResult r = RunFor(wanted + wanted / 50 + GreyCycle(), keys);
  ASSERT_EQ(r.reason, EndReason::Returned) << r.error;
  ExpectClean(r);
  if (c.seconds == 0) {
    EXPECT_LE(r.endTState, 2 * MaxPlanePeriod());
    return;
  }
  EXPECT_NEAR(static_cast<double>(r.endTState), static_cast<double>(wanted), wanted / 100.0);
  // The planes of a timed program, the exit clear left out, are as even.
  std::vector<std::uint64_t> starts = r.planeStarts;
  ASSERT_FALSE(starts.empty());
  starts.pop_back();
  ExpectEvenPlanes(ti83::IntervalStats(starts));
}

constexpr TimeCase kTimeCases[] = {{0, nullptr},  {1, nullptr}, {10, nullptr},
                                   {60, nullptr}, {1, "enter"}, {1, "clear"}};

INSTANTIATE_TEST_SUITE_P(Table, TimeEnd,
                         ::testing::Combine(::testing::ValuesIn(kMachines),
                                            ::testing::ValuesIn(kTimeCases)),
                         [](const auto& info) {
                           const TimeCase& c = std::get<1>(info.param);
                           return std::string(std::get<0>(info.param).name) + "_" +
                                  std::to_string(c.seconds) + "s" +
                                  (c.keyHeld ? std::string("_") + c.keyHeld : std::string());
                         });

// ---- Key endings -----------------------------------------------------------------------

constexpr std::uint64_t kPressAt = kSecond / 2;
constexpr std::uint64_t kHold = kSecond / 10;  // how long a key stays down

struct KeyCase {
  const char* name;
  bool enterChosen;
  Key pressed;  // held from kPressAt for kHold
  bool ends;
};

class KeyEnd : public ProgramRun, public ::testing::TestWithParam<std::tuple<Machine, KeyCase>> {
 protected:
  void SetUp() override { Start(std::get<0>(GetParam())); }
};

TEST_P(KeyEnd, EndsOnlyOnTheChosenKey) {
  const KeyCase& c = std::get<1>(GetParam());
  Save(KeyEnding(c.enterChosen));
  const RunResult r = RunFor(kPressAt + kSecond / 2, {{c.pressed, kPressAt, kPressAt + kHold}});
  ExpectClean(r);
  if (c.ends) {
    ExpectEndedByKey(r, kPressAt, kPressAt + kHold);
  } else {
    EXPECT_EQ(r.reason, EndReason::TimedOut);
  }
}

constexpr KeyCase kKeyCases[] = {
    {"EnterEndsEnter", true, Key::Enter, true},  {"ClearKeepsEnter", true, Key::Clear, false},
    {"ClearEndsClear", false, Key::Clear, true}, {"EnterKeepsClear", false, Key::Enter, false},
    {"UpKeepsEnter", true, Key::Up, false},      {"LeftKeepsClear", false, Key::Left, false},
    {"AddKeepsEnter", true, Key::Add, false},
};

INSTANTIATE_TEST_SUITE_P(Table, KeyEnd,
                         ::testing::Combine(::testing::ValuesIn(kMachines),
                                            ::testing::ValuesIn(kKeyCases)),
                         [](const auto& info) {
                           return std::string(std::get<0>(info.param).name) + "_" +
                                  std::get<1>(info.param).name;
                         });

TEST_P(OnEachMachine, AllArrowsHeldEndNeitherKeyProgram) {
  for (bool enter : {true, false}) {
    Save(KeyEnding(enter));
    std::vector<KeyPress> keys;
    for (Key k : {Key::Up, Key::Down, Key::Left, Key::Right}) keys.push_back({k, 0, UINT64_MAX});
    const RunResult r = RunFor(kSecond / 2, keys);
    EXPECT_EQ(r.reason, EndReason::TimedOut) << (enter ? "Enter" : "Clear");
    ExpectClean(r);
  }
}

TEST_P(OnEachMachine, KeyStillHeldKeepsTheScreenClearAndTheProgramWaiting) {
  Save(KeyEnding(true));
  const RunResult r = RunFor(2 * kSecond, {{Key::Enter, kPressAt, UINT64_MAX}});
  EXPECT_EQ(r.reason, EndReason::TimedOut);
  EXPECT_TRUE(r.exit.screenClear);
  ASSERT_FALSE(r.planeStarts.empty());
  EXPECT_LE(r.planeStarts.back() - kPressAt, GreyCycle());
  ExpectClean(r);
}

TEST_P(OnEachMachine, ClearSaveAfterAnEnterSaveWaitsForClear) {
  Save(KeyEnding(true));
  Save(KeyEnding(false));  // the same template, patched again in place
  RunResult r = RunFor(kPressAt + kSecond / 2, {{Key::Enter, kPressAt, kPressAt + kHold}});
  EXPECT_EQ(r.reason, EndReason::TimedOut) << "Enter ended a Clear program";
  r = RunFor(kPressAt + kSecond / 2, {{Key::Clear, kPressAt, kPressAt + kHold}});
  ExpectEndedByKey(r, kPressAt, kPressAt + kHold);
  ExpectClean(r);
}

TEST_P(OnEachMachine, KeyStillDownFromTheStartDoesNotEndTheProgram) {
  // Enter starts the program on the calculator and may still be down when it
  // runs: the picture waits for its release, and the next press ends it.
  Save(KeyEnding(true));
  const std::uint64_t releasedAt = kSecond / 3;
  const std::uint64_t pressAt = kSecond;
  const RunResult r =
      RunFor(2 * kSecond, {{Key::Enter, 0, releasedAt}, {Key::Enter, pressAt, pressAt + kHold}});
  ExpectEndedByKey(r, pressAt, pressAt + kHold);
  ExpectClean(r);
  ASSERT_FALSE(r.planeStarts.empty());
  EXPECT_GE(r.planeStarts.front(), releasedAt);
  EXPECT_LE(r.planeStarts.front() - releasedAt, MaxPlanePeriod());
}

TEST_P(OnEachMachine, ShortestPressIsStillSeen) {
  // A key down for one plane period is caught by the next check at the latest.
  Save(KeyEnding(true));
  const RunResult r = RunFor(kSecond, {{Key::Enter, kPressAt, kPressAt + MaxPlanePeriod()}});
  ExpectEndedByKey(r, kPressAt, kPressAt + MaxPlanePeriod());
  ExpectClean(r);
}

INSTANTIATE_TEST_SUITE_P(Machines, OnEachMachine, ::testing::ValuesIn(kMachines), MachineName);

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
