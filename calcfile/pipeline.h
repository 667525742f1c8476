// The one road from a picture to a program file, taken by the desktop tool's
// save and by quorvane-convert alike: the same pixels, region, thresholds,
// settings and seed give the same file bytes.
#pragma once

#include <cstddef>
#include <cstdint>

#include "calcfile/calcfile.h"

namespace calcfile {

// RGB pixels, 3 bytes a pixel with R first, rows strideBytes apart.
struct RgbPixels {
  const std::uint8_t* data = nullptr;
  int width = 0;
  int height = 0;
  std::size_t strideBytes = 0;
};

// The part of a picture to use, in picture pixels.
struct Region {
  int x = 0, y = 0, width = 0, height = 0;
};

// True when the region is not empty and lies inside the picture.
bool RegionInside(const RgbPixels& picture, const Region& region);

// Stretches the region to 192x128, grades it to levels with the thresholds,
// and patches the planes drawn from seed, the name, the ending and the
// checksum into tpl, whose bytes are then the file. levels and planes receive
// what was made. A region that does not lie inside the picture, or settings
// outside the limits, make nothing: the reason says which, and tpl is left as
// it was. The calculator is tpl's own: its layout and data form decide the
// bytes.
Status MakeProgram(const RgbPixels& picture, const Region& region, const int thresholds[4],
                   const ProgramSettings& settings, std::uint32_t seed, ProgramTemplate& tpl,
                   LevelGrid& levels, PlaneSet& planes);

// The second half of MakeProgram, for a region already stretched to 192x128
// (quorvane-convert samples plain BMP files straight into the capture).
// Settings outside the limits make nothing, as above.
Status MakeProgramFromCapture(const RgbCapture& capture, const int thresholds[4],
                              const ProgramSettings& settings, std::uint32_t seed,
                              ProgramTemplate& tpl, LevelGrid& levels, PlaneSet& planes);

}  // namespace calcfile
