// The designs of the tool's three windows and their shared icon.
#pragma once

#include "vcl/design.h"

namespace forms {

const vcl::FormDesign& Form1Design();  // the main window

// Where the main window shows the picture stretched to the capture's size
// (calcfile::kCaptureWidth x kCaptureHeight) and, beside it, the grey preview
// of the same size: client pixels of their top-left corners.
inline constexpr int kImageLeft = 5, kImageTop = 5;
inline constexpr int kPreviewLeft = 205, kPreviewTop = 5;
const vcl::FormDesign& Form2Design();  // the selection window
const vcl::FormDesign& Form3Design();  // the about window

// The 32 x 32 icon of all three windows, as XPM lines.
extern const char* const kIconXpm[];

}  // namespace forms
