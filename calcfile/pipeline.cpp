// From picture pixels to the bytes of a program file.
#include "calcfile/pipeline.h"

#include <cstring>

#include "calcfile/dither.h"

namespace calcfile {

bool RegionInside(const RgbPixels& picture, const Region& region) {
  return picture.data != nullptr && region.x >= 0 && region.y >= 0 && region.width > 0 &&
         region.height > 0 && region.width <= picture.width - region.x &&
         region.height <= picture.height - region.y;
}

bool MakeProgram(const RgbPixels& picture, const Region& region, const int thresholds[4],
                 const ProgramSettings& settings, std::uint32_t seed, ProgramTemplate& tpl,
                 LevelGrid& levels, PlaneSet& planes) {
  if (!RegionInside(picture, region)) return false;
  const std::uint8_t* origin = picture.data +
                               static_cast<std::size_t>(region.y) * picture.strideBytes +
                               3 * static_cast<std::size_t>(region.x);
  // Thresholds and seconds outside the calculator's limits make nothing.
  if (!AreValidThresholds(*tpl.calculator, thresholds) ||
      (settings.endByTime && !IsValidSeconds(*tpl.calculator, settings.seconds)))
    return false;
  if (settings.grading == Grading::Dithered) {
    // The region's exact light, not the capture's samples.
    LightGrid light;
    AverageLight(origin, region.width, region.height, picture.strideBytes, light);
    return MakeProgramFromLight(light, thresholds, settings, seed, tpl, levels, planes);
  }
  RgbCapture capture;
  StretchToCapture(origin, region.width, region.height, picture.strideBytes, capture);
  return MakeProgramFromCapture(capture, thresholds, settings, seed, tpl, levels, planes);
}

bool MakeProgramFromLight(const LightGrid& light, const int thresholds[4],
                          const ProgramSettings& settings, std::uint32_t seed, ProgramTemplate& tpl,
                          LevelGrid& levels, PlaneSet& planes) {
  if (!AreValidThresholds(*tpl.calculator, thresholds) ||
      (settings.endByTime && !IsValidSeconds(*tpl.calculator, settings.seconds)))
    return false;
  LevelGrid graded;
  GradeDithered(light, thresholds, graded);
  if (!FillProgram(graded, seed, settings, tpl, planes)) return false;
  std::memcpy(levels, graded, sizeof(LevelGrid));
  return true;
}

bool MakeProgramFromCapture(const RgbCapture& capture, const int thresholds[4],
                            const ProgramSettings& settings, std::uint32_t seed,
                            ProgramTemplate& tpl, LevelGrid& levels, PlaneSet& planes) {
  if (settings.grading != Grading::Bands) return false;
  return ComputeLevels(capture, thresholds, levels) &&
         FillProgram(levels, seed, settings, tpl, planes);
}

}  // namespace calcfile
