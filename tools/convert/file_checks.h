// The files a call reads and writes, checked before anything is written.
#pragma once

#include <string>

#include "options.h"

namespace convert {

// Refuses an output (a program file or the preview) that is the same file as
// a picture, the template or another output. On a clash returns false and
// sets error to a message naming both.
bool OutputsAreSafe(const Options& options, std::string& error);

}  // namespace convert
