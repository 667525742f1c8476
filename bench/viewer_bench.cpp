// Benchmark of the calculator programs on the machine model: for each
// calculator, the speed the OS leaves and the LCD's wait states (ports
// 29h-2Ch off, at the OS's values, doubled), the plane period (T-states at
// 6 MHz between the starts of successive planes), the grey cycles a second in
// real time, the tightest gap between LCD accesses, how far timed endings of
// 1, 10 and 60 s miss, a timed program's plane period, and the largest error
// of a pixel's dark fraction.
// Prints figures; checks nothing.
//
//   cmake --build build --target bench_viewer && build/bin/bench_viewer
#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <optional>
#include <string>
#include <vector>

#include "calcfile/calcfile.h"
#include "fileio/file_io.h"
#include "tests/program/program_runs.h"
#include "ti83model/calculator.h"

namespace {

using programtest::MachineSetup;

constexpr double kClockHz = ti83::kClockHz;
constexpr std::uint64_t kSecond = 6'000'000;

struct Machine {
  const char* name;
  MachineSetup setup;
};

bool Load(const Machine& m, const calcfile::ProgramSettings& settings, ti83::Calculator& calc) {
  const calcfile::Calculator& calculator = *m.setup.calculator;
  calcfile::ProgramTemplate tpl;
  if (!fileio::LoadTemplate(programtest::TemplatePath(calculator), calculator, tpl)) return false;
  calcfile::LevelGrid levels;
  programtest::BandsAndCheckerboard(levels);
  return programtest::SaveAndLoad(levels, 1, settings, tpl, calc).ok();
}

ti83::RunOptions Options(const Machine& m, std::uint64_t maxTStates) {
  ti83::RunOptions options = programtest::MachineOptions(m.setup, maxTStates);
  options.lcdMinGap = 1;  // the tightest gap is measured, not judged
  return options;
}

// The setting of ports 29h-2Ch, and the wait states of port 29h (6 MHz).
std::string Waits(const Machine& m) {
  const ti83::MachineSpec& spec = ti83::Spec(m.setup.model);
  if (!spec.lcdDelayPorts) return "-";
  const char* names[] = {"off", "OS", "double"};
  const int waits = ti83::ScaledLcdDelay(spec, m.setup.waitFactor)[0] >> 2;
  return std::string(names[m.setup.waitFactor]) + " " + std::to_string(waits) + " T";
}

}  // namespace

int main() {
  using ti83::Model;
  const calcfile::Calculator* const ti83File = &calcfile::kTi83;
  const calcfile::Calculator* const plusFile = &calcfile::kTi83Plus;
  const Machine machines[] = {
      {"TI-83", {ti83File, Model::TI83, 0, 0}},
      {"TI-83 Plus", {plusFile, Model::TI83Plus, 0, 0}},
      {"TI-84 Plus, 6 MHz", {plusFile, Model::TI84Plus, 0, 0}},
      {"TI-84 Plus, 6 MHz", {plusFile, Model::TI84Plus, 0, 1}},
      {"TI-84 Plus, 6 MHz", {plusFile, Model::TI84Plus, 0, 2}},
      {"TI-84 Plus, 15 MHz start", {plusFile, Model::TI84Plus, 1, 0}},
      {"TI-84 Plus, 15 MHz start", {plusFile, Model::TI84Plus, 1, 1}},
      {"TI-84 Plus, 15 MHz start", {plusFile, Model::TI84Plus, 1, 2}},
  };
  std::printf("%-25s %11s %17s %9s %13s %24s %11s %10s\n", "machine", "LCD waits", "plane period",
              "grey", "LCD gap", "timed ending 1/10/60 s", "timed plane", "dark err");
  calcfile::LevelGrid levels;
  programtest::BandsAndCheckerboard(levels);
  for (const Machine& m : machines) {
    ti83::Calculator calc;
    if (!Load(m, programtest::KeyEnding(true), calc)) {
      std::printf("%-25s cannot load %s\n", m.name,
                  programtest::TemplatePath(*m.setup.calculator).c_str());
      continue;
    }
    ti83::RunOptions options = Options(m, 0);
    options.windowStart = kSecond / 10;
    options.windowEnd = options.windowStart + 2 * kSecond;
    options.maxTStates = options.windowEnd;
    const ti83::RunResult r = calc.Run(options);
    const ti83::PeriodStats p = ti83::IntervalStats(r.planeStarts);
    // Grey cycles from real time: whole cycles over the time they took.
    const std::size_t cycles = p.count / 4;
    const double greyHz =
        cycles > 0
            ? cycles * kClockHz / static_cast<double>(r.planeStarts[4 * cycles] - r.planeStarts[0])
            : 0.0;
    double darkError = 0;
    for (int y = 0; y < calcfile::kScreenHeight; ++y)
      for (int x = 0; x < calcfile::kScreenWidth; ++x)
        darkError = std::max(darkError, std::abs(r.DarkFraction(x, y) - levels[y][x] / 4.0));

    std::string endings;
    std::uint64_t timedPlane = 0;  // a timed program's plane, which may differ
    for (int seconds : {1, 10, 60}) {
      ti83::Calculator timed;
      char text[16] = "-";
      if (Load(m, programtest::TimeEnding(seconds), timed)) {
        const ti83::RunResult e = timed.Run(Options(m, (seconds + 1) * kSecond));
        timedPlane = ti83::IntervalStats(e.planeStarts).median;
        if (e.reason == ti83::EndReason::Returned)
          std::snprintf(text, sizeof text, "%+.2f%%",
                        100.0 * (static_cast<double>(e.endTState) / (seconds * kSecond) - 1.0));
      }
      endings += (endings.empty() ? "" : " ") + std::string(text);
    }
    char period[32];
    std::snprintf(period, sizeof period, "%llu (%llu-%llu)",
                  static_cast<unsigned long long>(p.median), static_cast<unsigned long long>(p.min),
                  static_cast<unsigned long long>(p.max));
    std::printf("%-25s %11s %17s %6.2f Hz %4llu T %4.1f us %24s %11llu %10.4f\n", m.name,
                Waits(m).c_str(), period, greyHz, static_cast<unsigned long long>(r.lcdTightestGap),
                r.lcdTightestGap / 6.0, endings.c_str(),
                static_cast<unsigned long long>(timedPlane), darkError);
  }
  return 0;
}
