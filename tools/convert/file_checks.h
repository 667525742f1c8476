// The files a call reads and writes, checked before anything is written.
#pragma once

#include "calcfile/result.h"
#include "options.h"

namespace convert {

// Refuses an output (a program file or the preview) that is the same file as
// a picture, the template or another output, with a message naming both.
calcfile::Status OutputsAreSafe(const Options& options);

}  // namespace convert
