// Converting pictures to TI-83 program files, as the desktop tool saves them.
// Plain BMP files are read by the small BMP reader; any other picture, and a
// BMP it declines, goes to the desktop tool's Qt decoder, loaded on demand.
#pragma once

#include <string>

#include "calcfile/calcfile.h"
#include "options.h"

namespace convert {

// Exit statuses.
inline constexpr int kExitOk = 0, kExitFailed = 1, kExitBadArguments = 2;

// The template to use: the given path, or the first "config.dat" found in the
// current folder, beside the executable, or in <exe dir>/../share/quorvane.
std::string FindTemplate(const std::string& given);

// Converts every picture of options, reporting failures on stderr.
int Run(const Options& options);

}  // namespace convert
