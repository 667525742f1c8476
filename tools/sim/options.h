// Command-line options of quorvane-sim.
#pragma once

#include <optional>
#include <string>
#include <vector>

#include "ti83model/calculator.h"

namespace sim {

struct Options {
  std::string file;
  double seconds = 60.0;  // the budget
  double timerHz = 110.0;
  int lcdGap = 60;
  double keyHold = 0.2;  // seconds a scheduled key stays down
  std::vector<ti83::KeyPress> keys;
  std::string png;
  int scale = 4;
  double greySeconds = 0.5;                         // how much of the end the picture integrates
  std::optional<std::pair<double, double>> window;  // seconds, for the picture
  bool help = false;
};

// Parses argv. On a mistake returns false and sets *error.
bool ParseOptions(int argc, char** argv, Options* options, std::string* error);

const char* UsageText();

}  // namespace sim
