// The designs of the tool's three windows and their shared icon.
#pragma once

#include "vcl/design.h"

namespace forms {

const vcl::FormDesign& Form1Design();  // the main window
const vcl::FormDesign& Form2Design();  // the selection window
const vcl::FormDesign& Form3Design();  // the about window

// The 32 x 32 icon of all three windows, as XPM lines.
extern const char* const kIconXpm[];

}  // namespace forms
