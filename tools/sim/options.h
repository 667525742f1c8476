// Command-line options of quorvane-sim.
#pragma once

#include <optional>
#include <string>
#include <vector>

#include "calcfile/result.h"
#include "ti83model/calculator.h"

namespace sim {

struct Options {
  std::string file;
  std::string calculator;  // "ti83", "ti83plus", "ti84plus"; empty: from the file
  bool fast = false;       // a TI-84 Plus started in 15 MHz mode
  double seconds = 60.0;   // the budget
  double timerHz = 0;      // 0: the calculator's own rate
  int lcdGap = ti83::kLcdGapNormal;
  int lcdWaits = 1;  // ports 29h-2Ch: 0 no wait states, 1 the OS's, 2 doubled
  bool lcdWaitsGiven = false;
  double keyHold = 0.2;  // seconds a scheduled key stays down
  std::vector<ti83::KeyPress> keys;
  std::string png;
  int scale = 4;
  double greySeconds = 0.5;                         // how much of the end the picture integrates
  std::optional<std::pair<double, double>> window;  // seconds, for the picture
  bool help = false;
};

// The options of argv, or what is wrong with them.
calcfile::Result<Options> ParseOptions(int argc, char** argv);

// The usage text --help prints, its lists taken from the calculator rows.
std::string UsageText();

// The model's settings for a run of the given calculator.
ti83::RunOptions RunSettings(const Options& options, ti83::Model model);

}  // namespace sim
