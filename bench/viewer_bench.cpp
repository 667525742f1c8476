// Benchmark of the calculator programs on the machine model: for each
// calculator and machine, the plane period (T-states at 6 MHz between the
// starts of successive planes), the planes and grey cycles a second, and the
// LCD's tightest gap that the program still meets. Prints figures; checks
// nothing.
//
//   cmake --build build --target bench_viewer && build/bin/bench_viewer
#include <cstdint>
#include <cstdio>
#include <string>
#include <vector>

#include "calcfile/calcfile.h"
#include "ti83model/calculator.h"

namespace {

constexpr double kClockHz = 6'000'000.0;

struct Machine {
  const char* name;
  const calcfile::Calculator* calculator;
  const char* templatePath;
  ti83::Model model;
  int cpuSpeed;
};

bool Load(const Machine& m, ti83::Calculator& calc) {
  calcfile::ProgramTemplate tpl;
  if (!calcfile::LoadTemplate(m.templatePath, *m.calculator, tpl)) return false;
  calcfile::LevelGrid levels = {};
  calcfile::ProgramSettings settings;
  settings.endByTime = false;  // runs until the budget ends it
  calcfile::PlaneSet planes;
  if (!calcfile::FillProgram(levels, 1, settings, tpl, planes)) return false;
  std::string error;
  return calc.LoadProgramFile({tpl.bytes, tpl.bytes + tpl.size()}, &error);
}

ti83::RunResult Run(ti83::Calculator& calc, const Machine& m, int lcdGap) {
  ti83::RunOptions options;
  options.model = m.model;
  options.cpuSpeed = m.cpuSpeed;
  options.lcdMinGap = lcdGap;
  options.maxTStates = static_cast<std::uint64_t>(kClockHz);  // one second
  return calc.Run(options);
}

}  // namespace

int main() {
  const Machine machines[] = {
      {"TI-83", &calcfile::kTi83, QUORVANE_CONFIG_DAT, ti83::Model::TI83, 0},
      {"TI-83 Plus", &calcfile::kTi83Plus, QUORVANE_CONFIG8X_DAT, ti83::Model::TI83Plus, 0},
      {"TI-84 Plus, 6 MHz", &calcfile::kTi83Plus, QUORVANE_CONFIG8X_DAT, ti83::Model::TI84Plus, 0},
      {"TI-84 Plus, started at 15 MHz", &calcfile::kTi83Plus, QUORVANE_CONFIG8X_DAT,
       ti83::Model::TI84Plus, 1},
  };
  std::printf("%-30s %14s %12s %12s %14s\n", "machine", "plane period", "planes/s", "greys/s",
              "LCD gap met");
  for (const Machine& m : machines) {
    ti83::Calculator calc;
    if (!Load(m, calc)) {
      std::printf("%-30s cannot load %s\n", m.name, m.templatePath);
      continue;
    }
    const ti83::RunResult r = Run(calc, m, ti83::kLcdGapNormal);
    const ti83::PeriodStats p = ti83::IntervalStats(r.planeStarts);
    // The largest minimum gap the program keeps to, found by trying.
    int gap = ti83::kLcdGapNormal;
    while (gap < 400 && Run(calc, m, gap + 1).lcdViolations == 0) ++gap;
    const double planesPerSecond = p.median ? kClockHz / static_cast<double>(p.median) : 0.0;
    std::printf("%-30s %8llu T-states %10.1f %12.1f %8d T (%.1f us)\n", m.name,
                static_cast<unsigned long long>(p.median), planesPerSecond, planesPerSecond / 4,
                gap, gap / 6.0);
  }
  return 0;
}
