// What quorvane-sim makes of a run: plane figures, the report text, and the
// picture as a person would see it.
#pragma once

#include <array>
#include <cstdint>
#include <ostream>
#include <utility>
#include <vector>

#include "options.h"
#include "ti83model/calculator.h"

namespace sim {

inline constexpr std::uint64_t kTargetPlanePeriod = 55'000;  // T-states
inline constexpr double kTargetShareSpread = 0.01;           // 1 %

struct PlaneFigures {
  std::vector<std::uint64_t> starts;  // plane starts, the exit clear left out
  bool exitClearDropped = false;
  ti83::PeriodStats period;
  double cycleHz = 0;              // grey cycles a second, four planes a cycle
  int cycles = 0;                  // whole grey cycles seen
  std::array<double, 4> shares{};  // each plane's share of the whole cycles
  double shareSpread = 0;          // (largest - smallest share) / mean share
};

PlaneFigures AnalysePlanes(const ti83::RunResult& run);

// Whether the run ended as it should: returned, calculator sound, no LCD,
// keypad or memory faults.
bool RunIsSound(const ti83::RunResult& run);

void PrintReport(std::ostream& out, const Options& options, const ti83::RunOptions& settings,
                 std::size_t codeBytes, const ti83::RunResult& run, const PlaneFigures& planes);

// The window the picture integrates over, in T-states: the given one, or the
// whole grey cycles in about the last greySeconds before the program ended
// (or cleared the screen on its way out).
std::pair<std::uint64_t, std::uint64_t> PictureWindow(const Options& options,
                                                      const ti83::RunResult& run,
                                                      const PlaneFigures& planes);

// The screen scaled up, each pixel's grey from its dark fraction.
std::vector<std::uint8_t> ScreenPicture(const ti83::RunResult& run, int scale);

}  // namespace sim
