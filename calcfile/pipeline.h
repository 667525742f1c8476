// The one road from a picture to a program file, taken by the desktop tool's
// save and by quorvane-convert alike: the same pixels, region, thresholds,
// settings and seed give the same file bytes.
#pragma once

#include <cstddef>
#include <cstdint>

#include "calcfile/calcfile.h"
#include "calcfile/dither.h"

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

// Grades the region to levels as settings.grading says (the bands of the
// thresholds over the region stretched to 192x128, or the dithered grading of
// the region's exact light with the tone the thresholds shape),
// and patches the planes drawn from seed, the name, the ending and the
// checksum into tpl, whose bytes are then the file. levels and planes receive
// what was made. A region that does not lie inside the picture, or settings
// outside the limits of tpl's calculator, make nothing: false, and tpl is left
// as it was. The calculator is tpl's own: its layout and data form decide the
// bytes.
bool MakeProgram(const RgbPixels& picture, const Region& region, const int thresholds[4],
                 const ProgramSettings& settings, std::uint32_t seed, ProgramTemplate& tpl,
                 LevelGrid& levels, PlaneSet& planes);

// The second half of MakeProgram for the bands, for a region already
// stretched to 192x128 (quorvane-convert samples plain BMP files straight into
// the capture). Settings outside the calculator's limits, or asking for the
// dithered grading, which needs the region itself, make nothing: false.
bool MakeProgramFromCapture(const RgbCapture& capture, const int thresholds[4],
                            const ProgramSettings& settings, std::uint32_t seed,
                            ProgramTemplate& tpl, LevelGrid& levels, PlaneSet& planes);

// The second half of MakeProgram for the dithered grading, for the region's
// light already averaged (calcfile::AreaAverage). Settings outside the
// calculator's limits make nothing: false.
bool MakeProgramFromLight(const LightGrid& light, const int thresholds[4],
                          const ProgramSettings& settings, std::uint32_t seed, ProgramTemplate& tpl,
                          LevelGrid& levels, PlaneSet& planes);

}  // namespace calcfile
