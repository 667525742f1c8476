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
#include "ti83model/calculator.h"

namespace {

constexpr double kClockHz = ti83::kClockHz;
constexpr std::uint64_t kSecond = 6'000'000;

struct Machine {
  const char* name;
  const calcfile::Calculator* calculator;
  const char* templatePath;
  ti83::Model model;
  int cpuSpeed;
  int waitFactor;  // LCD wait states: 0 off, 1 the OS's, 2 doubled; -1 none on this machine
};

// Five bands of levels 0..4 over the top 40 rows, a checkerboard of 1 and 3 below.
void FillLevels(calcfile::LevelGrid& levels) {
  for (int y = 0; y < calcfile::kScreenHeight; ++y)
    for (int x = 0; x < calcfile::kScreenWidth; ++x)
      levels[y][x] = static_cast<std::uint8_t>(y < 40 ? x * 5 / calcfile::kScreenWidth
                                                      : ((x + y) % 2 == 0 ? 1 : 3));
}

bool Load(const Machine& m, const calcfile::ProgramSettings& settings, ti83::Calculator& calc) {
  calcfile::ProgramTemplate tpl;
  if (!calcfile::LoadTemplate(m.templatePath, *m.calculator, tpl)) return false;
  calcfile::PlaneSet planes;
  calcfile::LevelGrid levels;
  FillLevels(levels);
  if (!calcfile::FillProgram(levels, 1, settings, tpl, planes)) return false;
  std::string error;
  return calc.LoadProgramFile({tpl.bytes, tpl.bytes + tpl.size()}, &error);
}

ti83::RunOptions Options(const Machine& m, std::uint64_t maxTStates) {
  ti83::RunOptions options;
  options.model = m.model;
  options.cpuSpeed = m.cpuSpeed;
  options.lcdMinGap = 1;  // the tightest gap is measured, not judged
  options.maxTStates = maxTStates;
  if (m.waitFactor >= 0) options.lcdDelay = ti83::ScaledLcdDelay(ti83::Spec(m.model), m.waitFactor);
  return options;
}

calcfile::ProgramSettings KeyEnding() {
  calcfile::ProgramSettings s;
  s.endByTime = false;
  return s;
}

calcfile::ProgramSettings TimeEnding(int seconds) {
  calcfile::ProgramSettings s;
  s.seconds = seconds;
  return s;
}

// The setting of ports 29h-2Ch, and the wait states of port 29h (6 MHz).
std::string Waits(const Machine& m) {
  if (m.waitFactor < 0) return "-";
  const char* names[] = {"off", "OS", "double"};
  const int waits = ti83::ScaledLcdDelay(ti83::Spec(m.model), m.waitFactor)[0] >> 2;
  return std::string(names[m.waitFactor]) + " " + std::to_string(waits) + " T";
}

}  // namespace

int main() {
  using ti83::Model;
  const Machine machines[] = {
      {"TI-83", &calcfile::kTi83, QUORVANE_CONFIG_DAT, Model::TI83, 0, -1},
      {"TI-83 Plus", &calcfile::kTi83Plus, QUORVANE_CONFIG8X_DAT, Model::TI83Plus, 0, -1},
      {"TI-84 Plus, 6 MHz", &calcfile::kTi83Plus, QUORVANE_CONFIG8X_DAT, Model::TI84Plus, 0, 0},
      {"TI-84 Plus, 6 MHz", &calcfile::kTi83Plus, QUORVANE_CONFIG8X_DAT, Model::TI84Plus, 0, 1},
      {"TI-84 Plus, 6 MHz", &calcfile::kTi83Plus, QUORVANE_CONFIG8X_DAT, Model::TI84Plus, 0, 2},
      {"TI-84 Plus, 15 MHz start", &calcfile::kTi83Plus, QUORVANE_CONFIG8X_DAT, Model::TI84Plus, 1,
       0},
      {"TI-84 Plus, 15 MHz start", &calcfile::kTi83Plus, QUORVANE_CONFIG8X_DAT, Model::TI84Plus, 1,
       1},
      {"TI-84 Plus, 15 MHz start", &calcfile::kTi83Plus, QUORVANE_CONFIG8X_DAT, Model::TI84Plus, 1,
       2},
  };
  std::printf("%-25s %11s %17s %9s %13s %24s %11s %10s\n", "machine", "LCD waits", "plane period",
              "grey", "LCD gap", "timed ending 1/10/60 s", "timed plane", "dark err");
  calcfile::LevelGrid levels;
  FillLevels(levels);
  for (const Machine& m : machines) {
    ti83::Calculator calc;
    if (!Load(m, KeyEnding(), calc)) {
      std::printf("%-25s cannot load %s\n", m.name, m.templatePath);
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
      if (Load(m, TimeEnding(seconds), timed)) {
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
