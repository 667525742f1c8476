#include "report.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <string>

#include "calcfile/dither.h"

namespace sim {
namespace {

using ti83::kClockHz;

std::string Grouped(std::uint64_t n) {
  std::string digits = std::to_string(n), out;
  for (std::size_t i = 0; i < digits.size(); ++i) {
    if (i > 0 && (digits.size() - i) % 3 == 0) out += ',';
    out += digits[i];
  }
  return out;
}

std::string Format(const char* format, double value) {
  char text[64];
  std::snprintf(text, sizeof text, format, value);
  return text;
}

std::string Hex(unsigned value, int digits) {
  char text[16];
  std::snprintf(text, sizeof text, "%0*Xh", digits, value);
  return text;
}

std::string Seconds(std::uint64_t t) {
  return Format("%.3f s", t / kClockHz);
}

const char* Verdict(bool met) {
  return met ? "met" : "MISSED";
}

}  // namespace

PlaneFigures AnalysePlanes(const ti83::RunResult& run) {
  PlaneFigures f;
  f.starts = run.planeStarts;
  // A program that returns clears the screen on its way out, starting at the
  // top-left byte again: that start begins no plane.
  if (run.reason == ti83::EndReason::Returned && !f.starts.empty()) {
    f.starts.pop_back();
    f.exitClearDropped = true;
  }
  f.period = ti83::IntervalStats(f.starts);
  f.cycles = static_cast<int>(f.period.count / 4);
  // The plane starts are wall time, whatever speed the program ran at.
  if (f.cycles > 0) {
    f.cycleHz = f.cycles * kClockHz / static_cast<double>(f.starts[4 * f.cycles] - f.starts[0]);
  } else if (f.period.median > 0) {
    f.cycleHz = kClockHz / (4.0 * f.period.median);
  }
  if (f.cycles > 0) {
    std::array<double, 4> sum{};
    for (int i = 0; i < 4 * f.cycles; ++i)
      sum[i % 4] += static_cast<double>(f.starts[i + 1] - f.starts[i]);
    double total = 0;
    for (double s : sum) total += s;
    for (int k = 0; k < 4; ++k) f.shares[k] = sum[k] / total;
    const auto [lo, hi] = std::minmax_element(f.shares.begin(), f.shares.end());
    f.shareSpread = (*hi - *lo) / 0.25;
  }
  return f;
}

bool RunIsSound(const ti83::RunResult& run) {
  return run.reason == ti83::EndReason::Returned && run.exit.Problems().empty() &&
         run.lcdViolations == 0 && run.lcdForbiddenCommands == 0 && run.keypadEarlyReads == 0 &&
         run.strayWriteCount == 0 && run.absentPortWrites == 0;
}

std::vector<std::string> MissedGoals(const PlaneFigures& f) {
  std::vector<std::string> missed;
  if (f.period.count == 0) return missed;
  if (f.period.max > kGoalPlanePeriod)
    missed.push_back("a plane takes up to " + Grouped(f.period.max) + " T-states, over the " +
                     Grouped(kGoalPlanePeriod) + " of " + Format("%g", kGoalCycleHz) +
                     " grey cycles a second");
  if (f.cycles > 0 && f.shareSpread > kGoalShareSpread)
    missed.push_back("the four planes differ by " + Format("%.3f%%", 100 * f.shareSpread) +
                     ", over 1%");
  return missed;
}

bool GoalsMet(const PlaneFigures& f) {
  return MissedGoals(f).empty();
}

namespace {

// The program, the calculator and the run's settings.
void PrintSetup(std::ostream& out, const Options& o, const ti83::RunOptions& settings,
                std::size_t codeBytes, const ti83::MachineSpec& spec) {
  out << "program:       " << o.file << " (" << codeBytes << " bytes of code at "
      << Hex(spec.userMem, 4) << ")\n";
  out << "calculator:    " << spec.name
      << (spec.speedPort ? (settings.cpuSpeed != 0 ? ", started at 15 MHz" : ", started at 6 MHz")
                         : ", 6 MHz")
      << "\n";
  out << "settings:      budget " << Format("%g", o.seconds) << " s, timer "
      << Format("%g", settings.timerHz > 0 ? settings.timerHz : spec.timerHz) << " Hz, LCD gap "
      << o.lcdGap << " T-states at 6 MHz";
  if (spec.lcdDelayPorts) {
    std::array<int, 4> delay = settings.lcdDelay;
    for (int i = 0; i < 4; ++i)
      if (delay[i] < 0) delay[i] = spec.lcdDelay[i];
    out << ", LCD delay " << Hex(delay[0], 2) << " " << Hex(delay[1], 2) << " " << Hex(delay[2], 2)
        << " " << Hex(delay[3], 2) << " (" << (delay[0] >> 2) << " wait states at 6 MHz)";
  }
  for (const ti83::KeyPress& k : o.keys)
    out << ", " << ti83::KeyName(k.key) << " at " << Seconds(k.pressAt);
  out << "\n";
}

// How and when the run ended.
void PrintEnding(std::ostream& out, const ti83::RunResult& run) {
  out << "ended:         ";
  switch (run.reason) {
    case ti83::EndReason::Returned:
      out << "returned";
      break;
    case ti83::EndReason::TimedOut:
      out << "never ended (budget used up)";
      break;
    case ti83::EndReason::Error:
      out << "error: " << run.error;
      break;
  }
  out << " at " << Grouped(run.endTState) << " T-states at 6 MHz (" << Seconds(run.endTState)
      << ")\n";
}

// The plane period, the grey cycle, the planes' shares and the goal.
void PrintPlanes(std::ostream& out, const PlaneFigures& f) {
  if (f.period.count == 0) {
    out << "plane period:  fewer than two full-screen writes\n";
  } else {
    out << "plane period:  min " << Grouped(f.period.min) << ", median " << Grouped(f.period.median)
        << ", max " << Grouped(f.period.max) << " T-states over " << f.period.count << " periods"
        << (f.exitClearDropped ? " (exit clear left out)" : "") << "\n";
    out << "grey cycle:    " << Format("%.2f", f.cycleHz) << " Hz of real time (4 planes a cycle), "
        << Format("%.2f", 1000.0 * f.period.median / kClockHz) << " ms a plane\n";
    if (f.cycles > 0)
      out << "plane shares:  " << Format("%.3f%%", 100 * f.shares[0]) << " "
          << Format("%.3f%%", 100 * f.shares[1]) << " " << Format("%.3f%%", 100 * f.shares[2])
          << " " << Format("%.3f%%", 100 * f.shares[3]) << " over " << f.cycles
          << " whole cycles, spread " << Format("%.3f%%", 100 * f.shareSpread) << "\n";
  }
  if (f.period.count > 0) {
    const bool periodMet = f.period.max <= kGoalPlanePeriod;
    const bool sharesMet = f.cycles > 0 && f.shareSpread <= kGoalShareSpread;
    out << "goal:          plane period max " << Grouped(f.period.max)
        << " <= " << Grouped(kGoalPlanePeriod) << " T-states (" << Format("%g", kGoalCycleHz)
        << " grey cycles a second): " << Verdict(periodMet) << "; four planes equal within 1%: "
        << (f.cycles > 0 ? Verdict(sharesMet) : "no whole cycle") << "\n";
  }
}

// What the program did to the LCD, the ports, the keypad and memory.
void PrintHardwareUse(std::ostream& out, const ti83::RunResult& run) {
  out << "LCD:           " << run.lcdViolations << " accesses too soon, tightest gap "
      << (run.lcdTightestGap > 0 ? Grouped(run.lcdTightestGap) + " T-states" : std::string("none"))
      << ", " << run.lcdForbiddenCommands << " forbidden commands, " << run.lcdStatusReads
      << " status reads, " << run.lcdBusyQuickCalls << " calls of 000Bh\n";
  if (run.absentPortWrites > 0)
    out << "ports:         " << run.absentPortWrites << " writes to ports this calculator lacks\n";
  out << "keypad:        " << run.keypadEarlyReads << " reads before the lines settled\n";
  out << "interrupts:    " << run.interruptsTaken << " taken\n";
  out << "stray writes:  " << run.strayWriteCount << "\n";
  for (const ti83::StrayWrite& s : run.strayWrites)
    out << "               " << Hex(s.value, 2) << " to " << Hex(s.address, 4) << " by "
        << Hex(s.pc, 4) << " at " << Grouped(s.tState) << "\n";
}

// The state the program leaves the calculator in.
void PrintExitState(std::ostream& out, const ti83::ExitState& e, const ti83::MachineSpec& spec) {
  out << "exit state:    IY=" << Hex(e.iy, 4) << " SP=" << Hex(e.sp, 4) << " IM " << e.interruptMode
      << (e.iff1 ? " EI" : " DI") << " port03=" << Hex(e.port03, 2)
      << " port04=" << Hex(e.port04, 2) << " (found " << Hex(e.port04Initial, 2)
      << ") onInterrupt=" << e.onInterruptFlag << "\n";
  if (spec.bankPorts)
    out << "               port06=" << Hex(e.port06, 2) << " (found " << Hex(e.port06Initial, 2)
        << ") port07=" << Hex(e.port07, 2) << " (found " << Hex(e.port07Initial, 2) << ")"
        << (spec.speedPort
                ? " port20=" + Hex(e.port20, 2) + " (found " + Hex(e.port20Initial, 2) + ")"
                : "")
        << "\n";
  if (spec.lcdDelayPorts || spec.crystalTimers) {
    out << "              ";
    if (spec.lcdDelayPorts) {
      out << " ports 29h-2Ch=";
      for (int i = 0; i < 4; ++i) out << (i ? " " : "") << Hex(e.lcdDelay[i], 2);
      out << " (found";
      for (int i = 0; i < 4; ++i) out << " " << Hex(e.lcdDelayInitial[i], 2);
      out << ")";
    }
    if (spec.crystalTimers) {
      out << " timers";
      for (int k = 0; k < 3; ++k)
        out << " " << Hex(e.timerOnOff[k], 2) << "/" << Hex(e.timerLoop[k], 2);
      out << " (found 00h/00h)";
    }
    out << "\n";
  }
  out << "               LCD " << (e.lcd8Bit ? "8-bit" : "6-bit")
      << (e.lcdRowIncrement ? ", row auto-increment" : ", not row auto-increment")
      << (e.lcdOn ? ", on" : ", off") << ", start row " << e.lcdStartRow << ", contrast "
      << e.lcdContrast << (e.screenClear ? ", screen clear" : ", screen NOT clear") << "\n";
}

// The problems found, or that there are none.
void PrintProblems(std::ostream& out, const ti83::RunResult& run, const PlaneFigures& f) {
  std::vector<std::string> problems = run.exit.Problems();
  for (const std::string& m : MissedGoals(f)) problems.push_back(m);
  if (run.reason != ti83::EndReason::Returned) {
    out << "problems:      (the program did not return)\n";
    for (const std::string& m : MissedGoals(f)) out << "problem:       " << m << "\n";
  } else if (problems.empty()) {
    out << "problems:      none, the calculator is left sound\n";
  } else {
    for (const std::string& p : problems) out << "problem:       " << p << "\n";
  }
}

}  // namespace

void PrintReport(std::ostream& out, const Options& o, const ti83::RunOptions& settings,
                 std::size_t codeBytes, const ti83::RunResult& run, const PlaneFigures& f) {
  const ti83::MachineSpec& spec = ti83::Spec(settings.model.value_or(run.exit.model));
  PrintSetup(out, o, settings, codeBytes, spec);
  PrintEnding(out, run);
  PrintPlanes(out, f);
  PrintHardwareUse(out, run);
  PrintExitState(out, run.exit, spec);
  PrintProblems(out, run, f);
}

std::pair<std::uint64_t, std::uint64_t> PictureWindow(const Options& o, const ti83::RunResult& run,
                                                      const PlaneFigures& f) {
  if (o.window)
    return {static_cast<std::uint64_t>(o.window->first * kClockHz),
            static_cast<std::uint64_t>(o.window->second * kClockHz)};
  // End where the exit clear began, or where the run ended.
  const std::uint64_t end = f.exitClearDropped ? run.planeStarts.back() : run.endTState;
  const auto span = static_cast<std::uint64_t>(o.greySeconds * kClockHz);
  const std::uint64_t from = end > span ? end - span : 0;
  // Whole grey cycles, ending at the last plane start at or before `end`.
  const std::vector<std::uint64_t>& s = run.planeStarts;
  int k = static_cast<int>(s.size()) - 1;
  while (k >= 0 && s[k] > end) --k;
  int j = k;
  while (j - 4 >= 0 && s[j - 4] >= from) j -= 4;
  if (k >= 0 && j < k) return {s[j], s[k]};
  return {from, end};
}

std::uint8_t ScreenGrey(double darkFraction) {
  static const double white = calcfile::SrgbToLinear(calcfile::kGreyPalette[0] / 255.0);
  const double light = calcfile::ShadeLight(darkFraction) * white;
  return static_cast<std::uint8_t>(std::lround(255 * calcfile::LinearToSrgb(light)));
}

std::vector<std::uint8_t> ScreenPicture(const ti83::RunResult& run, int scale) {
  const int w = ti83::kScreenWidth * scale, h = ti83::kScreenHeight * scale;
  std::vector<std::uint8_t> grey(static_cast<std::size_t>(w) * h);
  for (int y = 0; y < h; ++y)
    for (int x = 0; x < w; ++x)
      grey[static_cast<std::size_t>(y) * w + x] =
          ScreenGrey(run.DarkFraction(x / scale, y / scale));
  return grey;
}

}  // namespace sim
