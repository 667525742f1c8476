// The one road from a picture to levels and a program file, taken by every
// front end (the desktop tool's preview and save, quorvane-convert, the web
// page): the same pixels, region, thresholds, settings and seed give the same
// levels and file bytes. It goes in two steps, so that a preview can grade
// again on every move of a bar without reading the picture again:
//   SampleRegion  reads what the gradings keep of the region;
//   GradeLevels   grades that sample to levels (the preview);
//   MakeProgram   grades it as the settings say and fills the template (a file).
// Which grading is which is decided here, never by a front end.
#pragma once

#include <cstdint>

#include "calcfile/calcfile.h"
#include "calcfile/dither.h"
#include "calcfile/picture_source.h"

namespace calcfile {

// What the gradings keep of a region: the region stretched to 192x128 for
// the bands, and its exact light for the dithered grading. A sample holds
// what it was taken for.
struct RegionSample {
  // Left as they come until sampled (a sample is large, and made per
  // picture): only what the flags say holds anything.
  RgbCapture capture;
  bool hasCapture = false;
  LightGrid light;
  bool hasLight = false;

  bool Serves(Grading grading) const {
    return grading == Grading::Dithered ? hasLight : hasCapture;
  }
};

// Reads what grading needs of the source's region into sample: for the bands
// only the 128 rows the capture samples, for the dithered grading every row.
// On failure the reason is the source's, and the sample holds nothing.
[[nodiscard]] Status SampleRegion(PictureSource& source, Grading grading, RegionSample& sample);

// The same for every grading at once, reading every row once: for a front end
// that switches between the gradings without reading the picture again.
[[nodiscard]] Status SampleRegionForEveryGrading(PictureSource& source, RegionSample& sample);

// Grades the sample to levels: the bands of the thresholds over the capture,
// or the dithered grading of the light with the tone the thresholds shape.
// Thresholds outside 0..767, or a sample not taken for the grading, are
// refused, and levels stay unchanged.
[[nodiscard]] Status GradeLevels(const RegionSample& sample, const int thresholds[4],
                                 Grading grading, LevelGrid& levels);

// A draft of the dithered grading for a preview that keeps up with a dragged
// bar: the tone and the error diffusion, without the refinement. The preview
// shows GradeLevels' levels once the bar rests; a file never holds a draft.
// Refused as GradeLevels refuses the dithered grading.
[[nodiscard]] Status GradeDitheredDraft(const RegionSample& sample, const int thresholds[4],
                                        LevelGrid& levels);

// Grades the sample as settings.grading says, exactly as GradeLevels, and
// patches the planes drawn from seed, the name, the ending and the checksum
// into tpl, whose bytes are then the file. levels and planes receive what was
// made. Settings outside the limits, or a sample not taken for the grading,
// make nothing: the reason says which, and tpl, levels and planes are left as
// they were. The calculator is tpl's own: its layout and data form decide the
// bytes.
[[nodiscard]] Status MakeProgram(const RegionSample& sample, const int thresholds[4],
                                 const ProgramSettings& settings, std::uint32_t seed,
                                 ProgramTemplate& tpl, LevelGrid& levels, PlaneSet& planes);

// Both steps at once: samples the source's region for settings.grading, then
// makes the program as above.
[[nodiscard]] Status MakeProgram(PictureSource& source, const int thresholds[4],
                                 const ProgramSettings& settings, std::uint32_t seed,
                                 ProgramTemplate& tpl, LevelGrid& levels, PlaneSet& planes);

// Both steps for a region of pixels in memory. A region that does not lie
// inside the picture makes nothing.
[[nodiscard]] Status MakeProgram(const RgbPixels& picture, const Region& region,
                                 const int thresholds[4], const ProgramSettings& settings,
                                 std::uint32_t seed, ProgramTemplate& tpl, LevelGrid& levels,
                                 PlaneSet& planes);

}  // namespace calcfile
