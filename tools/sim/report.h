// What quorvane-sim makes of a run: plane figures, the report text, and the
// picture as a person would see it.
#pragma once

#include <array>
#include <cstdint>
#include <ostream>
#include <string>
#include <utility>
#include <vector>

#include "options.h"
#include "ti83model/calculator.h"

namespace sim {

// Every member's goal: at least 25 grey cycles a second, so a plane (a
// quarter of a cycle) in at most 60,000 T-states of 6 MHz time; the four
// planes of a cycle equal within 1%.
inline constexpr double kGoalCycleHz = 25.0;
inline constexpr std::uint64_t kGoalPlanePeriod =
    static_cast<std::uint64_t>(ti83::kClockHz / (4 * kGoalCycleHz));
inline constexpr double kGoalShareSpread = 0.01;

struct PlaneFigures {
  std::vector<std::uint64_t> starts;  // plane starts, the exit clear left out
  bool exitClearDropped = false;
  ti83::PeriodStats period;
  double cycleHz = 0;              // grey cycles a second of real time, over the whole cycles
  int cycles = 0;                  // whole grey cycles seen
  std::array<double, 4> shares{};  // each plane's share of the whole cycles
  double shareSpread = 0;          // (largest - smallest share) / mean share
};

PlaneFigures AnalysePlanes(const ti83::RunResult& run);

// Whether the run ended as it should: returned, calculator sound, no LCD,
// keypad or memory faults.
bool RunIsSound(const ti83::RunResult& run);

// What the planes miss of the goals, one line each; empty when they meet them
// or when there are no two planes to judge.
std::vector<std::string> MissedGoals(const PlaneFigures& planes);
bool GoalsMet(const PlaneFigures& planes);

void PrintReport(std::ostream& out, const Options& options, const ti83::RunOptions& settings,
                 std::size_t codeBytes, const ti83::RunResult& run, const PlaneFigures& planes);

// The window the picture integrates over, in T-states: the given one, or the
// whole grey cycles in about the last greySeconds before the program ended
// (or cleared the screen on its way out).
std::pair<std::uint64_t, std::uint64_t> PictureWindow(const Options& options,
                                                      const ti83::RunResult& run,
                                                      const PlaneFigures& planes);

// The grey a pixel dark for this fraction of the time shows, through the
// core's one model of the screen: a level's dark fraction (level / 4) shows
// the desktop preview's grey of the level, fractions between show the light
// between.
std::uint8_t ScreenGrey(double darkFraction);

// The screen scaled up, each pixel's grey from its dark fraction.
std::vector<std::uint8_t> ScreenPicture(const ti83::RunResult& run, int scale);

}  // namespace sim
