// The pipeline from picture pixels to file bytes: the region it takes, the
// levels and planes it makes, and what it refuses.
#include "calcfile/pipeline.h"

#include <gtest/gtest.h>

#include <cctype>
#include <cstring>
#include <string>
#include <vector>

#include "test_support.h"

namespace calcfile {
namespace {

// Greys well inside the bands of the default thresholds, level 0 to 4.
constexpr std::uint8_t kGreyOfLevel[kLevelCount] = {240, 175, 125, 75, 10};

// A grey picture of width x height, tightly packed rows.
struct Picture {
  int width, height;
  std::vector<std::uint8_t> rgb;
  Picture(int w, int h) : width(w), height(h), rgb(std::size_t(3 * w * h), 255) {}
  void Set(int x, int y, std::uint8_t grey) {
    std::memset(&rgb[std::size_t(3 * (y * width + x))], grey, 3);
  }
  RgbPixels View() const { return {rgb.data(), width, height, std::size_t(3 * width)}; }
};

int PlanesSet(const PlaneSet& planes, int x, int y) {
  int set = 0;
  for (const auto& plane : planes)
    if (plane[y * 12 + x / 8] & (0x80 >> (x % 8))) ++set;
  return set;
}

// A 96x64 region at (30, 20) of a larger white picture holds five vertical
// bands, black at the left; the region is taken pixel for pixel.
TEST(MakeProgram, TakesTheRegionAndGradesIt) {
  Picture picture(200, 120);
  for (int y = 0; y < 64; ++y)
    for (int x = 0; x < 96; ++x) picture.Set(30 + x, 20 + y, kGreyOfLevel[4 - x * 5 / 96]);
  ProgramTemplate tpl = testing::MakeTemplate(kTi83);
  LevelGrid levels;
  PlaneSet planes;
  ProgramSettings settings;
  settings.name = "BANDS";
  ASSERT_TRUE(MakeProgram(picture.View(), {30, 20, 96, 64}, kDefaultThresholds, settings, 7, tpl,
                          levels, planes));
  for (int y = 0; y < kScreenHeight; ++y)
    for (int x = 0; x < kScreenWidth; ++x) {
      ASSERT_EQ(levels[y][x], 4 - x * 5 / 96) << x << "," << y;
      ASSERT_EQ(PlanesSet(planes, x, y), levels[y][x]) << x << "," << y;
    }
  EXPECT_EQ(std::memcmp(tpl.bytes + kNameOffset, "BANDS\0\0\0", 8), 0);
  EXPECT_EQ(ComputeChecksum(kTi83, tpl.bytes),
            tpl.bytes[kTi83.checksumOffset()] | tpl.bytes[kTi83.checksumOffset() + 1] << 8);

  // The same input and seed give the same bytes; another seed other planes.
  ProgramTemplate again = testing::MakeTemplate(kTi83), reseeded = testing::MakeTemplate(kTi83);
  ASSERT_TRUE(MakeProgram(picture.View(), {30, 20, 96, 64}, kDefaultThresholds, settings, 7, again,
                          levels, planes));
  ASSERT_TRUE(MakeProgram(picture.View(), {30, 20, 96, 64}, kDefaultThresholds, settings, 8,
                          reseeded, levels, planes));
  EXPECT_EQ(std::memcmp(tpl.bytes, again.bytes, kTi83.fileSize), 0);
  EXPECT_NE(std::memcmp(tpl.bytes, reseeded.bytes, kTi83.fileSize), 0);
}

// The thresholds decide the levels: every grey below the bars is black.
TEST(MakeProgram, GradesWithTheThresholdsGiven) {
  Picture picture(96, 64);
  const int highest[4] = {767, 767, 767, 767};
  ProgramTemplate tpl = testing::MakeTemplate(kTi83);
  LevelGrid levels;
  PlaneSet planes;
  ASSERT_TRUE(MakeProgram(picture.View(), {0, 0, 96, 64}, highest, {}, 1, tpl, levels, planes));
  for (const auto& plane : planes)
    for (std::uint8_t byte : plane) ASSERT_EQ(byte, 0xFF);
}

struct RegionCase {
  const char* what;
  Region region;
  bool inside;
};

class Regions : public ::testing::TestWithParam<RegionCase> {};

TEST_P(Regions, OnlyARegionInsideThePictureMakesAFile) {
  const RegionCase& c = GetParam();
  Picture picture(120, 80);
  const ProgramTemplate before = testing::MakeTemplate(kTi83);
  ProgramTemplate tpl = before;
  LevelGrid levels;
  PlaneSet planes;
  const Status made =
      MakeProgram(picture.View(), c.region, kDefaultThresholds, {}, 1, tpl, levels, planes);
  EXPECT_EQ(made.ok(), c.inside);
  if (!c.inside) {
    EXPECT_EQ(made.reason(), "the region does not lie inside the picture");
    EXPECT_EQ(std::memcmp(tpl.bytes, before.bytes, kTi83.fileSize), 0);
  }
}

INSTANTIATE_TEST_SUITE_P(
    Pipeline, Regions,
    ::testing::Values(RegionCase{"whole", {0, 0, 120, 80}, true},
                      RegionCase{"one pixel in a corner", {119, 79, 1, 1}, true},
                      RegionCase{"one column too wide", {1, 0, 120, 80}, false},
                      RegionCase{"one row too tall", {0, 1, 120, 80}, false},
                      RegionCase{"left of the picture", {-1, 0, 10, 10}, false},
                      RegionCase{"above the picture", {0, -1, 10, 10}, false},
                      RegionCase{"empty", {5, 5, 0, 10}, false},
                      RegionCase{"huge", {1, 1, 2147483647, 10}, false}),
    [](const ::testing::TestParamInfo<RegionCase>& info) {
      std::string name = info.param.what;
      for (char& ch : name)
        if (!std::isalnum(static_cast<unsigned char>(ch))) ch = '_';
      return name;
    });

TEST(MakeProgram, NoPixelsMakeNothing) {
  ProgramTemplate tpl = testing::MakeTemplate(kTi83);
  LevelGrid levels;
  PlaneSet planes;
  EXPECT_FALSE(MakeProgram({nullptr, 96, 64, 288}, {0, 0, 96, 64}, kDefaultThresholds, {}, 1, tpl,
                           levels, planes));
}

// Settings beyond the limits make nothing, for every calculator.
TEST(MakeProgram, RefusesSettingsBeyondEveryCalculatorsLimits) {
  struct Case {
    const char* what;
    int thresholds[4];
    int seconds;
    const char* refusal;  // null: made
  } cases[] = {{"in range", {0, 300, 450, 767}, 60, nullptr},
               {"61 seconds", {150, 300, 450, 600}, 61, "Invalid time (0 to 60 seconds)"},
               {"negative seconds", {150, 300, 450, 600}, -5, "Invalid time (0 to 60 seconds)"},
               {"threshold 768", {150, 300, 450, 768}, 10, "Invalid threshold (0 to 767)"},
               {"negative threshold", {-1, 300, 450, 600}, 10, "Invalid threshold (0 to 767)"}};
  const Picture picture(96, 64);
  for (const Calculator* c : kCalculators)
    for (const Case& k : cases) {
      const ProgramTemplate before = testing::MakeTemplate(*c);
      ProgramTemplate tpl = before;
      ProgramSettings settings;
      settings.seconds = k.seconds;
      LevelGrid levels;
      PlaneSet planes;
      const Status made = MakeProgram(picture.View(), {0, 0, 96, 64}, k.thresholds, settings, 1,
                                      tpl, levels, planes);
      EXPECT_EQ(made.ok(), k.refusal == nullptr) << c->id << ", " << k.what;
      if (k.refusal != nullptr && !made) {
        EXPECT_EQ(made.reason(), k.refusal) << c->id << ", " << k.what;
        EXPECT_EQ(std::memcmp(tpl.bytes, before.bytes, c->fileSize), 0) << c->id << ", " << k.what;
      }
    }
}

}  // namespace
}  // namespace calcfile
