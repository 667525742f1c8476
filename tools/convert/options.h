// The command line of quorvane-convert: what it may say and how it is read.
#pragma once

#include <QString>
#include <QStringList>
#include <cstdint>
#include <optional>

#include "calcfile/calcfile.h"

namespace convert {

// The part of the picture to use, in picture pixels.
struct Region {
  int x = 0, y = 0, width = 95, height = 63;  // the selection window's start
};

struct Options {
  QStringList pictures;
  QString output;
  bool outputIsFolder = false;
  calcfile::ProgramSettings settings;
  int thresholds[4] = {calcfile::kDefaultThresholds[0], calcfile::kDefaultThresholds[1],
                       calcfile::kDefaultThresholds[2], calcfile::kDefaultThresholds[3]};
  Region region;
  bool entire = false;
  std::optional<std::uint32_t> seed;  // none: the clock at each save
  QString preview;
  QString templatePath;  // empty: the usual lookup
  // The calculator the programs are for: from --calculator, else from the
  // output file's extension (.83p or .8xp), else the TI-83.
  const calcfile::Calculator* calculator = &calcfile::kTi83;
};

enum class Command { Convert, Help, Version, BadArguments };

// Reads the arguments (without the program name). On BadArguments, error
// says what is wrong.
Command ParseArguments(const QStringList& args, Options& options, QString& error);

// The text of --help.
QString UsageText();

}  // namespace convert
