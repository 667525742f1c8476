// From a picture region to levels and the bytes of a program file.
#include "calcfile/pipeline.h"

#include <algorithm>
#include <cstring>
#include <memory>
#include <optional>
#include <vector>

namespace calcfile {

namespace {

// The dithered grading reads the region in blocks of rows about this large:
// few reads of a file, and a block that stays in the processor's cache.
constexpr std::size_t kBlockBytes = std::size_t{1} << 15;

// Fills the capture rows whose source row is `row` (the stretch samples a
// source row for one or more capture rows in a run) from that row's sampled
// pixels. nextRow is the first capture row not yet filled.
void FillCaptureRows(const std::uint8_t (&sampled)[kCaptureWidth][3], int row, int height,
                     int& nextRow, RgbCapture& capture) {
  for (; nextRow < kCaptureHeight && CaptureSourceRow(nextRow, height) == row; ++nextRow)
    std::memcpy(capture[nextRow], sampled, sizeof sampled);
}

// Picks the sampled columns of a whole row of pixels of 3 or 4 bytes.
void SampleColumns(const std::uint8_t* pixels, int bytesPerPixel,
                   const int (&columns)[kCaptureWidth], std::uint8_t (&sampled)[kCaptureWidth][3]) {
  for (int x = 0; x < kCaptureWidth; ++x)
    std::memcpy(
        sampled[x],
        pixels + static_cast<std::size_t>(bytesPerPixel) * static_cast<std::size_t>(columns[x]), 3);
}

// The bands alone: of each sampled row only the sampled columns.
Status SampleCapture(PictureSource& source, const int (&columns)[kCaptureWidth],
                     RgbCapture& capture) {
  const int height = source.Height();
  std::uint8_t sampled[kCaptureWidth][3];
  int nextRow = 0;
  while (nextRow < kCaptureHeight) {
    const int row = CaptureSourceRow(nextRow, height);
    if (Status read = source.ReadColumns(row, columns, kCaptureWidth, &sampled[0][0]); !read)
      return read;
    FillCaptureRows(sampled, row, height, nextRow, capture);
  }
  return {};
}

// One row of the region into the light and, when it is a sampled row and
// asked for, the capture. nextRow is the first capture row not yet filled.
void SampleRow(const std::uint8_t* pixels, int bytesPerPixel, int y, int height,
               const int (&columns)[kCaptureWidth], AreaAverage& average, RgbCapture* capture,
               int& nextRow) {
  average.AddRow(y, pixels, bytesPerPixel);
  const bool sampledRow = nextRow < kCaptureHeight && CaptureSourceRow(nextRow, height) == y;
  if (capture == nullptr || !sampledRow) return;
  std::uint8_t sampled[kCaptureWidth][3];
  SampleColumns(pixels, bytesPerPixel, columns, sampled);
  FillCaptureRows(sampled, y, height, nextRow, *capture);
}

// Every row into the light and, when asked, the capture: read where they lie
// when the source holds them in memory, else read in blocks.
Status SampleEveryRow(PictureSource& source, const int (&columns)[kCaptureWidth],
                      RgbCapture* capture, LightGrid& light) {
  const int width = source.Width(), height = source.Height();
  AreaAverage average(width, height);
  int nextRow = 0;
  if (const std::optional<RgbPixels> pixels = source.InMemory()) {
    for (int y = 0; y < height; ++y)
      SampleRow(pixels->data + static_cast<std::size_t>(y) * pixels->strideBytes,
                pixels->bytesPerPixel, y, height, columns, average, capture, nextRow);
    average.Result(light);
    return {};
  }
  const std::size_t rowBytes = 3 * static_cast<std::size_t>(width);
  const int blockRows = static_cast<int>(std::max<std::size_t>(1, kBlockBytes / rowBytes));
  std::vector<std::uint8_t> block(static_cast<std::size_t>(std::min(blockRows, height)) * rowBytes);
  for (int first = 0; first < height; first += blockRows) {
    const int count = std::min(blockRows, height - first);
    if (Status read = source.ReadRows(first, count, block.data()); !read) return read;
    for (int i = 0; i < count; ++i)
      SampleRow(block.data() + static_cast<std::size_t>(i) * rowBytes, 3, first + i, height,
                columns, average, capture, nextRow);
  }
  average.Result(light);
  return {};
}

Status Sample(PictureSource& source, bool forBands, bool forDithered, RegionSample& sample) {
  sample.hasCapture = sample.hasLight = false;
  const int width = source.Width(), height = source.Height();
  if (width < 1 || height < 1) return Fail("the region is empty");
  int columns[kCaptureWidth];
  for (int x = 0; x < kCaptureWidth; ++x) columns[x] = CaptureSourceColumn(x, width);
  const Status read =
      forDithered
          ? SampleEveryRow(source, columns, forBands ? &sample.capture : nullptr, sample.light)
          : SampleCapture(source, columns, sample.capture);
  if (!read) return read;
  sample.hasCapture = forBands;
  sample.hasLight = forDithered;
  return {};
}

}  // namespace

Status SampleRegion(PictureSource& source, Grading grading, RegionSample& sample) {
  return Sample(source, grading == Grading::Bands, grading == Grading::Dithered, sample);
}

Status SampleRegionForEveryGrading(PictureSource& source, RegionSample& sample) {
  return Sample(source, true, true, sample);
}

Status GradeLevels(const RegionSample& sample, const int thresholds[4], Grading grading,
                   LevelGrid& levels) {
  if (!sample.Serves(grading))
    return Fail(grading == Grading::Dithered
                    ? "the picture was not sampled for the dithered grading"
                    : "the picture was not sampled for the bands");
  return grading == Grading::Dithered ? GradeDithered(sample.light, thresholds, levels)
                                      : ComputeLevels(sample.capture, thresholds, levels);
}

Status GradeDitheredDraft(const RegionSample& sample, const int thresholds[4], LevelGrid& levels) {
  if (!sample.Serves(Grading::Dithered))
    return Fail("the picture was not sampled for the dithered grading");
  return GradeDithered(sample.light, thresholds, levels, Dithering::Draft);
}

Status MakeProgram(const RegionSample& sample, const int thresholds[4],
                   const ProgramSettings& settings, std::uint32_t seed, ProgramTemplate& tpl,
                   LevelGrid& levels, PlaneSet& planes) {
  LevelGrid graded;
  if (Status made = GradeLevels(sample, thresholds, settings.grading, graded); !made) return made;
  if (Status filled = FillProgram(graded, seed, settings, tpl, planes); !filled) return filled;
  std::memcpy(levels, graded, sizeof(LevelGrid));
  return {};
}

Status MakeProgram(PictureSource& source, const int thresholds[4], const ProgramSettings& settings,
                   std::uint32_t seed, ProgramTemplate& tpl, LevelGrid& levels, PlaneSet& planes) {
  // Thresholds and seconds outside the limits make nothing, before any reading.
  if (Status valid = CheckThresholds(thresholds); !valid) return valid;
  if (settings.endByTime)
    if (Status valid = CheckSeconds(settings.seconds); !valid) return valid;
  // Default-initialised, not zeroed: the sampling writes what it keeps.
  const std::unique_ptr<RegionSample> sample(new RegionSample);
  if (Status read = SampleRegion(source, settings.grading, *sample); !read) return read;
  return MakeProgram(*sample, thresholds, settings, seed, tpl, levels, planes);
}

Status MakeProgram(const RgbPixels& picture, const Region& region, const int thresholds[4],
                   const ProgramSettings& settings, std::uint32_t seed, ProgramTemplate& tpl,
                   LevelGrid& levels, PlaneSet& planes) {
  if (!RegionInside(picture, region)) return Fail("the region does not lie inside the picture");
  PixelsSource source(picture, region);
  return MakeProgram(source, thresholds, settings, seed, tpl, levels, planes);
}

}  // namespace calcfile
