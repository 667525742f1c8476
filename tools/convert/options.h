// The command line of quorvane-convert: what it may say and how it is read.
// Standard C++ only, so that the converter starts without loading Qt.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "calcfile/calcfile.h"
#include "calcfile/picture_source.h"
#include "calcfile/result.h"

namespace convert {

struct Options {
  std::vector<std::string> pictures;
  std::string output;
  bool outputIsFolder = false;
  calcfile::ProgramSettings settings;
  int thresholds[4] = {calcfile::kDefaultThresholds[0], calcfile::kDefaultThresholds[1],
                       calcfile::kDefaultThresholds[2], calcfile::kDefaultThresholds[3]};
  // The part of the picture to use; by default the selection window's start,
  // the screen's size at the top left.
  calcfile::Region region{0, 0, calcfile::kScreenWidth, calcfile::kScreenHeight};
  bool entire = false;
  std::optional<std::uint32_t> seed;  // none: the clock at each save
  std::string preview;
  std::string templatePath;  // empty: the usual lookup
  // The calculator the programs are for: from --calculator, else from the
  // output file's extension (.83p, .8xp), else the default calculator.
  const calcfile::Calculator* calculator = &calcfile::kDefaultCalculator;
};

enum class Command { Convert, Help, Version };

// Reads the arguments (without the program name): what to do, or what is
// wrong with them.
calcfile::Result<Command> ParseArguments(const std::vector<std::string>& args, Options& options);

// The file name without its folder and without its last suffix, as
// "dir/a.b.bmp" -> "a.b": the name a picture's program file takes in a folder.
std::string CompleteBaseName(const std::string& path);

// The text of --help.
std::string UsageText();

}  // namespace convert
