// Sampling a region for the gradings: which rows each grading reads, that a
// sample for both gradings holds what each would take alone, pixels of four
// bytes, a source that fails, and that the levels a preview grades are the
// levels a file is made of.
#include <gtest/gtest.h>

#include <cstring>
#include <memory>
#include <vector>

#include "calcfile/pipeline.h"
#include "test_support.h"

namespace calcfile {
namespace {

// A picture of smooth ramps and a sharp edge, 3 bytes a pixel.
struct Picture {
  int width, height;
  std::vector<std::uint8_t> rgb;
  Picture(int w, int h) : width(w), height(h), rgb(std::size_t(3 * w * h)) {
    for (int y = 0; y < h; ++y)
      for (int x = 0; x < w; ++x) {
        std::uint8_t* p = &rgb[std::size_t(3 * (y * w + x))];
        p[0] = std::uint8_t(x * 255 / w);
        p[1] = std::uint8_t(y * 255 / h);
        p[2] = std::uint8_t(x > w / 3 && y < h / 2 ? 230 : (x * y) % 97);
      }
  }
  RgbPixels View() const { return {rgb.data(), width, height, std::size_t(3 * width)}; }
};

// A source that counts how often each row is read, and can fail at a row.
class CountingSource final : public PictureSource {
 public:
  CountingSource(const Picture& picture, int failAt = -1)
      : pixels_(picture.View(), {0, 0, picture.width, picture.height}),
        reads_(std::size_t(picture.height)),
        failAt_(failAt) {}
  int Width() const override { return pixels_.Width(); }
  int Height() const override { return pixels_.Height(); }
  Status ReadRows(int first, int count, std::uint8_t* rgb) override {
    for (int row = first; row < first + count; ++row) {
      if (row == failAt_) return Fail("row " + std::to_string(row) + " is damaged");
      ++reads_[std::size_t(row)];
    }
    return pixels_.ReadRows(first, count, rgb);
  }
  const std::vector<int>& Reads() const { return reads_; }

 private:
  PixelsSource pixels_;
  std::vector<int> reads_;
  int failAt_;
};

struct RowsCase {
  const char* what;
  Grading grading;
  bool everyRow;  // else only the rows the capture samples
};

class RowsRead : public ::testing::TestWithParam<RowsCase> {};

TEST_P(RowsRead, EachGradingReadsOnlyTheRowsItNeedsOnce) {
  const Picture picture(300, 550);
  CountingSource source(picture);
  auto sample = std::make_unique<RegionSample>();
  ASSERT_TRUE(SampleRegion(source, GetParam().grading, *sample));
  EXPECT_TRUE(sample->Serves(GetParam().grading));
  int rowsRead = 0;
  for (int row = 0; row < picture.height; ++row) {
    ASSERT_LE(source.Reads()[std::size_t(row)], 1) << row;
    rowsRead += source.Reads()[std::size_t(row)];
  }
  EXPECT_EQ(rowsRead, GetParam().everyRow ? picture.height : kCaptureHeight);
}

INSTANTIATE_TEST_SUITE_P(Sample, RowsRead,
                         ::testing::Values(RowsCase{"Bands", Grading::Bands, false},
                                           RowsCase{"Dithered", Grading::Dithered, true}),
                         [](const auto& info) { return std::string(info.param.what); });

// One pass for both gradings holds the capture of the stretch and the exact
// light, as each grading alone would read them.
TEST(Sample, ForEveryGradingHoldsWhatEachGradingTakesAlone) {
  const Picture picture(700, 550);
  const Region region{13, 21, 611, 407};
  PixelsSource source(picture.View(), region);
  auto both = std::make_unique<RegionSample>(), bands = std::make_unique<RegionSample>(),
       dithered = std::make_unique<RegionSample>();
  ASSERT_TRUE(SampleRegionForEveryGrading(source, *both));
  ASSERT_TRUE(SampleRegion(source, Grading::Bands, *bands));
  ASSERT_TRUE(SampleRegion(source, Grading::Dithered, *dithered));
  EXPECT_TRUE(both->Serves(Grading::Bands) && both->Serves(Grading::Dithered));
  EXPECT_FALSE(bands->Serves(Grading::Dithered));
  EXPECT_FALSE(dithered->Serves(Grading::Bands));

  auto stretched = std::make_unique<RegionSample>();
  const std::uint8_t* origin = picture.rgb.data() + 3 * (region.y * picture.width + region.x);
  StretchToCapture(origin, region.width, region.height, std::size_t(3 * picture.width),
                   stretched->capture);
  AverageLight(origin, region.width, region.height, std::size_t(3 * picture.width),
               stretched->light);
  EXPECT_EQ(std::memcmp(both->capture, stretched->capture, sizeof(RgbCapture)), 0);
  EXPECT_EQ(std::memcmp(bands->capture, stretched->capture, sizeof(RgbCapture)), 0);
  EXPECT_EQ(std::memcmp(both->light, stretched->light, sizeof(LightGrid)), 0);
  EXPECT_EQ(std::memcmp(dithered->light, stretched->light, sizeof(LightGrid)), 0);
}

// Pixels of four bytes (a browser canvas's RGBA) give the rows of three.
TEST(Sample, FourBytePixelsGiveTheSameRows) {
  const Picture picture(120, 90);
  std::vector<std::uint8_t> rgba(std::size_t(4 * picture.width * picture.height), 7);
  for (std::size_t i = 0; i < std::size_t(picture.width * picture.height); ++i)
    std::memcpy(&rgba[4 * i], &picture.rgb[3 * i], 3);
  const Region region{5, 6, 100, 70};
  PixelsSource three(picture.View(), region);
  PixelsSource four({rgba.data(), picture.width, picture.height, std::size_t(4 * picture.width), 4},
                    region);
  std::vector<std::uint8_t> fromThree(3 * 100 * 70), fromFour(fromThree.size());
  ASSERT_TRUE(three.ReadRows(0, 70, fromThree.data()));
  ASSERT_TRUE(four.ReadRows(0, 70, fromFour.data()));
  EXPECT_EQ(fromThree, fromFour);
}

// Pixels read where they lie in memory, of three bytes or of four, sample as
// the rows a source reads one block after another do, to the last bit.
TEST(Sample, PixelsInMemorySampleAsRowsReadInBlocks) {
  const Picture picture(700, 550);
  std::vector<std::uint8_t> rgba(std::size_t(4 * picture.width * picture.height), 7);
  for (std::size_t i = 0; i < std::size_t(picture.width * picture.height); ++i)
    std::memcpy(&rgba[4 * i], &picture.rgb[3 * i], 3);
  const Region whole{0, 0, picture.width, picture.height};
  PixelsSource three(picture.View(), whole);
  PixelsSource four({rgba.data(), picture.width, picture.height, std::size_t(4 * picture.width), 4},
                    whole);
  ASSERT_TRUE(three.InMemory() && four.InMemory());
  CountingSource read(picture);
  ASSERT_FALSE(read.InMemory());
  auto fromRead = std::make_unique<RegionSample>();
  ASSERT_TRUE(SampleRegionForEveryGrading(read, *fromRead));
  for (PixelsSource* source : {&three, &four}) {
    auto inMemory = std::make_unique<RegionSample>();
    ASSERT_TRUE(SampleRegionForEveryGrading(*source, *inMemory));
    EXPECT_EQ(std::memcmp(inMemory->capture, fromRead->capture, sizeof(RgbCapture)), 0);
    EXPECT_EQ(std::memcmp(inMemory->light, fromRead->light, sizeof(LightGrid)), 0);
  }
}

TEST(Sample, ASourceThatFailsLeavesNothingSampled) {
  const Picture picture(96, 64);
  for (const Grading grading : {Grading::Bands, Grading::Dithered}) {
    CountingSource source(picture, 40);
    auto sample = std::make_unique<RegionSample>();
    PixelsSource whole(picture.View(), {0, 0, 96, 64});
    ASSERT_TRUE(SampleRegionForEveryGrading(whole, *sample));
    const Status read = SampleRegion(source, grading, *sample);
    ASSERT_FALSE(read);
    EXPECT_EQ(read.reason(), "row 40 is damaged");
    EXPECT_FALSE(sample->Serves(Grading::Bands) || sample->Serves(Grading::Dithered));
    LevelGrid levels;
    EXPECT_FALSE(GradeLevels(*sample, kDefaultThresholds, grading, levels));
  }
}

// What a preview grades is what a file is made of, for both gradings and
// bars away from the defaults.
TEST(Sample, ThePreviewsLevelsAreTheFilesLevels) {
  const Picture picture(333, 222);
  PixelsSource source(picture.View(), {10, 10, 300, 200});
  auto sample = std::make_unique<RegionSample>();
  ASSERT_TRUE(SampleRegionForEveryGrading(source, *sample));
  const int thresholds[4] = {100, 280, 500, 640};
  for (const Grading grading : {Grading::Bands, Grading::Dithered}) {
    LevelGrid previewed, saved;
    ASSERT_TRUE(GradeLevels(*sample, thresholds, grading, previewed));
    ProgramSettings settings;
    settings.grading = grading;
    ProgramTemplate tpl = testing::MakeTemplate(kTi83Plus);
    PlaneSet planes;
    ASSERT_TRUE(MakeProgram(*sample, thresholds, settings, 3, tpl, saved, planes));
    EXPECT_EQ(std::memcmp(previewed, saved, sizeof(LevelGrid)), 0);
  }
}

}  // namespace
}  // namespace calcfile
