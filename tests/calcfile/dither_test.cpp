// The dithered grading: the screen model, the exact area average of the
// light, the tone of the bars, error diffusion with its refinement, and the
// road through MakeProgram.
#include "calcfile/dither.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstring>
#include <functional>
#include <vector>

#include "calcfile/pipeline.h"
#include "test_support.h"

namespace calcfile {
namespace {

// ---- The screen model --------------------------------------------------------

// The preview greys 200, 170, 117, 54, 0 in linear light, 200 taken as white.
constexpr double kShade[kLevelCount] = {1.0, 0.695968, 0.307989, 0.063869, 0.0};

TEST(ScreenModel, ShowsThePreviewGreysAsLight) {
  for (int level = 0; level < kLevelCount; ++level) {
    EXPECT_NEAR(LevelLight(level), kShade[level], 1e-6) << level;
    EXPECT_NEAR(ShadeLight(level / 4.0), kShade[level], 1e-6) << level;
  }
  // Linear in between, and held at the ends.
  EXPECT_NEAR(ShadeLight(0.125), (kShade[0] + kShade[1]) / 2, 1e-6);
  EXPECT_NEAR(ShadeLight(0.6), 0.6 * kShade[2] + 0.4 * kShade[3], 1e-6);
  EXPECT_EQ(ShadeLight(-0.5), 1.0);
  EXPECT_EQ(ShadeLight(1.5), 0.0);
}

// ---- The exact area average ----------------------------------------------------

struct Picture {
  int width, height;
  std::vector<std::uint8_t> rgb;
  Picture(int w, int h, const std::function<std::uint8_t(int, int)>& grey)
      : width(w), height(h), rgb(std::size_t(3 * w * h)) {
    for (int y = 0; y < h; ++y)
      for (int x = 0; x < w; ++x) std::memset(&rgb[std::size_t(3 * (y * w + x))], grey(x, y), 3);
  }
  const std::uint8_t* Row(int y) const { return &rgb[std::size_t(3 * y * width)]; }
  RgbPixels View() const { return {rgb.data(), width, height, std::size_t(3 * width)}; }
};

struct AverageCase {
  const char* what;
  int width, height;
  std::uint8_t (*grey)(int x, int y);
  double (*expected)(int cx, int cy);  // the light of calculator pixel (cx, cy)
};

class AreaAverages : public ::testing::TestWithParam<AverageCase> {};

TEST_P(AreaAverages, AverageEachCellsShareExactly) {
  const AverageCase& c = GetParam();
  const Picture picture(c.width, c.height, c.grey);
  LightGrid light;
  AverageLight(picture.rgb.data(), c.width, c.height, std::size_t(3 * c.width), light);
  for (int y = 0; y < kScreenHeight; ++y)
    for (int x = 0; x < kScreenWidth; ++x)
      ASSERT_NEAR(light[y][x], c.expected(x, y), 1e-4) << x << "," << y;
}

INSTANTIATE_TEST_SUITE_P(
    Light, AreaAverages,
    ::testing::Values(
        // sRGB 128 is 0.2159 in linear light.
        AverageCase{"flat grey", 300, 200, [](int, int) -> std::uint8_t { return 128; },
                    [](int, int) { return 0.215861; }},
        AverageCase{"half and half", 192, 128,
                    [](int x, int) -> std::uint8_t { return x < 96 ? 255 : 0; },
                    [](int cx, int) { return cx < 48 ? 1.0 : 0.0; }},
        // Each cell holds two white and two black pixels: half the light,
        // not the sRGB middle grey.
        AverageCase{"2x2 checkerboard", 192, 128,
                    [](int x, int y) -> std::uint8_t { return (x + y) % 2 ? 0 : 255; },
                    [](int, int) { return 0.5; }},
        // A cell 1.5 source pixels wide: a white column and half a black one,
        // then half a black one and a black one.
        AverageCase{"partly covered pixels", 144, 64,
                    [](int x, int) -> std::uint8_t { return x % 3 == 0 ? 255 : 0; },
                    [](int cx, int) { return cx % 2 == 0 ? 2.0 / 3 : 0.0; }},
        // A region smaller than the screen: each source pixel covers 2x2 cells.
        AverageCase{"half the screen's size", 48, 32,
                    [](int x, int y) -> std::uint8_t { return (x + y) % 2 ? 0 : 255; },
                    [](int cx, int cy) { return (cx / 2 + cy / 2) % 2 ? 0.0 : 1.0; }}),
    [](const ::testing::TestParamInfo<AverageCase>& info) {
      std::string name = info.param.what;
      for (char& ch : name)
        if (!std::isalnum(static_cast<unsigned char>(ch))) ch = '_';
      return name;
    });

// Colours of equal R+G+B are lights of their own (Rec. 709 luminance).
TEST(AreaAverage, WeighsTheColoursAsTheEyeDoes) {
  const std::uint8_t blue[3] = {0, 0, 255}, green[3] = {0, 255, 0}, red[3] = {255, 0, 0};
  const std::pair<const std::uint8_t*, double> cases[] = {
      {blue, 0.0722}, {green, 0.7152}, {red, 0.2126}};
  for (const auto& [colour, expected] : cases) {
    std::vector<std::uint8_t> rgb;
    for (int i = 0; i < 96 * 64; ++i) rgb.insert(rgb.end(), colour, colour + 3);
    LightGrid light;
    AverageLight(rgb.data(), 96, 64, 3 * 96, light);
    EXPECT_NEAR(light[10][10], expected, 1e-4);
  }
}

// The rows may come in any order (a bottom-up BMP is read as it is stored):
// the result is the same to the last bit.
TEST(AreaAverage, DoesNotDependOnTheOrderOfTheRows) {
  const Picture picture(251, 173,
                        [](int x, int y) { return std::uint8_t((x * 7 + y * 13) % 256); });
  AreaAverage down(picture.width, picture.height), up(picture.width, picture.height);
  for (int y = 0; y < picture.height; ++y) down.AddRow(y, picture.Row(y));
  for (int y = picture.height; y-- > 0;) up.AddRow(y, picture.Row(y));
  LightGrid a, b;
  down.Result(a);
  up.Result(b);
  EXPECT_EQ(std::memcmp(a, b, sizeof a), 0);
}

// Each cell's light from every pixel's overlap with it, in whole numbers
// (96ths of a source pixel across, 64ths down): the sum the area average
// must reach by any road, whatever the region's width.
double ReferenceCellLight(const std::vector<std::uint8_t>& rgb, int width, int height, int cx,
                          int cy) {
  const auto overlap = [](std::int64_t pixel, std::int64_t count, std::int64_t cell, int cells) {
    const std::int64_t begin = std::max(pixel * cells, cell * count);
    const std::int64_t end = std::min((pixel + 1) * cells, (cell + 1) * count);
    return std::max<std::int64_t>(0, end - begin);
  };
  const auto linear = [](int c) {
    return static_cast<std::uint64_t>(std::llround(SrgbToLinear(c / 255.0) * 65536));
  };
  std::uint64_t sum = 0;
  for (int y = 0; y < height; ++y) {
    const std::int64_t down = overlap(y, height, cy, kScreenHeight);
    if (down == 0) continue;
    for (int x = 0; x < width; ++x) {
      const std::int64_t across = overlap(x, width, cx, kScreenWidth);
      if (across == 0) continue;
      const std::uint8_t* px = &rgb[std::size_t(3 * (y * width + x))];
      const std::uint64_t light =
          13933 * linear(px[0]) + 46871 * linear(px[1]) + 4732 * linear(px[2]);
      sum += light * std::uint64_t(across * down);
    }
  }
  // Scaled as the area average scales its sums, so that both round alike.
  const double scale =
      1.0 / (static_cast<double>(width) * height * static_cast<double>(std::uint64_t{1} << 32));
  return static_cast<double>(sum) * scale;
}

// Regions narrower than the screen, as wide, a pixel wider, and much wider,
// in noisy colour: every cell's light is the reference's to the last bit.
TEST(AreaAverage, IsExactForEveryWidth) {
  for (const int width : {1, 5, 48, 95, 96, 97, 143, 191, 250, 700}) {
    const int height = 70;
    std::vector<std::uint8_t> rgb(std::size_t(3 * width * height));
    std::uint32_t state = 12345u + std::uint32_t(width);
    for (auto& byte : rgb) {
      state = state * 1664525u + 1013904223u;
      byte = std::uint8_t(state >> 24);
    }
    LightGrid light;
    AverageLight(rgb.data(), width, height, std::size_t(3 * width), light);
    for (int cy = 0; cy < kScreenHeight; cy += 7)
      for (int cx = 0; cx < kScreenWidth; ++cx)
        ASSERT_EQ(light[cy][cx], ReferenceCellLight(rgb, width, height, cx, cy))
            << "width " << width << ", cell " << cx << "," << cy;
  }
}

// ---- Tone and dithering -------------------------------------------------------------

void Fill(LightGrid& grid, double value) {
  for (auto& row : grid) std::fill(std::begin(row), std::end(row), value);
}

TEST(Tone, DefaultBarsKeepTheFaithfulTone) {
  LightGrid light, toned;
  for (int y = 0; y < kScreenHeight; ++y)
    for (int x = 0; x < kScreenWidth; ++x) light[y][x] = (y * kScreenWidth + x) / 6143.0;
  ShapeTone(light, kDefaultThresholds, toned);
  EXPECT_EQ(std::memcmp(light, toned, sizeof light), 0);
}

struct ToneCase {
  const char* what;
  int thresholds[4];
  int darker;  // 1: no tone lighter than faithful, -1: none darker
};

class Tones : public ::testing::TestWithParam<ToneCase> {};

// A raised bar darkens the tones around its grey, a lowered one lightens
// them; the tone stays in order, black stays black and white white unless
// a bar reaches past it.
TEST_P(Tones, BarsShapeTheToneInOrder) {
  const ToneCase& c = GetParam();
  LightGrid light, toned;
  for (int y = 0; y < kScreenHeight; ++y)
    for (int x = 0; x < kScreenWidth; ++x) light[y][x] = (y * kScreenWidth + x) / 6143.0;
  ShapeTone(light, c.thresholds, toned);
  const double* in = &light[0][0];
  const double* out = &toned[0][0];
  bool changed = false;
  for (int i = 0; i < kScreenWidth * kScreenHeight; ++i) {
    if (i > 0) {
      ASSERT_GE(out[i], out[i - 1]) << i;
    }
    ASSERT_GE(out[i], 0.0);
    ASSERT_LE(out[i], 1.0 + 1e-12);
    if (c.darker > 0) {
      ASSERT_LE(out[i], in[i] + 1e-9) << i;
    } else {
      ASSERT_GE(out[i], in[i] - 1e-9) << i;
    }
    changed = changed || std::abs(out[i] - in[i]) > 1e-3;
  }
  EXPECT_TRUE(changed);
  EXPECT_NEAR(out[0], 0.0, 1e-9);
}

INSTANTIATE_TEST_SUITE_P(Light, Tones,
                         ::testing::Values(ToneCase{"black raised", {300, 300, 450, 600}, 1},
                                           ToneCase{"all raised", {250, 400, 550, 700}, 1},
                                           ToneCase{"all lowered", {50, 200, 350, 500}, -1},
                                           ToneCase{"all at the top", {767, 767, 767, 767}, 1},
                                           ToneCase{"out of order", {450, 300, 450, 600}, 1}),
                         [](const ::testing::TestParamInfo<ToneCase>& info) {
                           std::string name = info.param.what;
                           for (char& ch : name)
                             if (!std::isalnum(static_cast<unsigned char>(ch))) ch = '_';
                           return name;
                         });

TEST(Dither, RefusesThresholdsOutsideTheBars) {
  LightGrid light;
  Fill(light, 0.5);
  LevelGrid levels;
  std::memset(levels, 9, sizeof levels);
  const int bad[4] = {150, 300, 450, 768};
  EXPECT_FALSE(GradeDithered(light, bad, levels));
  EXPECT_EQ(levels[0][0], 9);
}

class FlatGreys : public ::testing::TestWithParam<double> {};

// Over the screen the shades average to the grey; over any 8x8 block they
// stay within one shade step of it.
TEST_P(FlatGreys, KeepTheirMeanLight) {
  const double grey = GetParam();
  LightGrid light;
  Fill(light, grey);
  LevelGrid levels;
  ASSERT_TRUE(GradeDithered(light, kDefaultThresholds, levels));
  int upper = 0;
  while (upper < kLevelCount - 1 && kShade[upper + 1] >= grey) ++upper;
  const double step = kShade[upper] - kShade[std::min(upper + 1, kLevelCount - 1)];
  double total = 0;
  for (int by = 0; by < kScreenHeight; by += 8)
    for (int bx = 0; bx < kScreenWidth; bx += 8) {
      double block = 0;
      for (int y = by; y < by + 8; ++y)
        for (int x = bx; x < bx + 8; ++x) block += LevelLight(levels[y][x]) / 64;
      EXPECT_NEAR(block, grey, step) << "block at " << bx << "," << by;
      total += block / (12 * 8);
    }
  EXPECT_NEAR(total, grey, 0.01);
}

INSTANTIATE_TEST_SUITE_P(Light, FlatGreys,
                         ::testing::Values(0.0, 0.01, 0.04, 0.15, 0.3079889891203751, 0.45, 0.6,
                                           0.85, 1.0));

// ---- Through MakeProgram ------------------------------------------------------------

std::uint8_t Photo(int x, int y) {
  return std::uint8_t((x * x / 7 + y * 3 + (x / 17) * (y / 11) * 29) % 256);
}

TEST(MakeProgram, DitheredGradesTheRegionsLight) {
  Picture picture(230, 170, Photo);
  // Colours of equal sums side by side: blue and green stay apart.
  for (int y = 100; y < 170; ++y)
    for (int x = 20; x < 120; ++x) {
      std::uint8_t* p = &picture.rgb[std::size_t(3 * (y * picture.width + x))];
      p[0] = 0;
      p[1] = x < 70 ? 255 : 0;
      p[2] = x < 70 ? 0 : 255;
    }
  const Region region{20, 10, 200, 150};
  ProgramSettings settings;
  settings.grading = Grading::Dithered;
  ProgramTemplate tpl = testing::MakeTemplate(kTi83), again = testing::MakeTemplate(kTi83);
  LevelGrid levels, expected;
  PlaneSet planes;
  ASSERT_TRUE(
      MakeProgram(picture.View(), region, kDefaultThresholds, settings, 5, tpl, levels, planes));

  LightGrid light;
  AverageLight(picture.rgb.data() + 3 * (region.y * picture.width + region.x), region.width,
               region.height, std::size_t(3 * picture.width), light);
  ASSERT_TRUE(GradeDithered(light, kDefaultThresholds, expected));
  EXPECT_EQ(std::memcmp(levels, expected, sizeof levels), 0);
  for (int y = 0; y < kScreenHeight; ++y)
    for (int x = 0; x < kScreenWidth; ++x) {
      int set = 0;
      for (const auto& plane : planes) set += (plane[y * 12 + x / 8] >> (7 - x % 8)) & 1;
      ASSERT_EQ(set, levels[y][x]) << x << "," << y;
    }
  // The green side is light, the blue side dark.
  double greenSide = 0, blueSide = 0;
  for (int y = 45; y < 60; ++y)
    for (int x = 0; x < 20; ++x) {
      greenSide += LevelLight(levels[y][x + 2]);
      blueSide += LevelLight(levels[y][x + 30]);
    }
  EXPECT_GT(greenSide, 4 * blueSide);

  // A sample taken for both gradings, as the desktop keeps it, gives the
  // same bytes.
  PixelsSource source(picture.View(), region);
  RegionSample sample;
  ASSERT_TRUE(SampleRegionForEveryGrading(source, sample));
  LevelGrid fromSample;
  ASSERT_TRUE(MakeProgram(sample, kDefaultThresholds, settings, 5, again, fromSample, planes));
  EXPECT_EQ(std::memcmp(tpl.bytes, again.bytes, kTi83.fileSize), 0);
}

TEST(MakeProgram, ASampleForTheBandsCannotBeDithered) {
  const Picture picture(96, 64, Photo);
  PixelsSource source(picture.View(), {0, 0, 96, 64});
  RegionSample sample;
  ASSERT_TRUE(SampleRegion(source, Grading::Bands, sample));
  ProgramSettings settings;
  settings.grading = Grading::Dithered;
  const ProgramTemplate before = testing::MakeTemplate(kTi83);
  ProgramTemplate tpl = before;
  LevelGrid levels;
  PlaneSet planes;
  EXPECT_FALSE(MakeProgram(sample, kDefaultThresholds, settings, 1, tpl, levels, planes));
  EXPECT_EQ(std::memcmp(tpl.bytes, before.bytes, kTi83.fileSize), 0);
}

// A draft, the preview's first look while a bar is dragged, keeps the tone
// the bars shape; the refinement then lowers the error the eye sees, so the
// refined levels differ from it.
TEST(Draft, IsTheDiffusionOfTheShapedTone) {
  const Picture picture(230, 170, Photo);
  PixelsSource source(picture.View(), {0, 0, 230, 170});
  RegionSample sample;
  ASSERT_TRUE(SampleRegionForEveryGrading(source, sample));
  const int shaped[4] = {120, 340, 460, 610};
  LevelGrid draft, refined;
  ASSERT_TRUE(GradeDitheredDraft(sample, shaped, draft));
  ASSERT_TRUE(GradeLevels(sample, shaped, Grading::Dithered, refined));
  EXPECT_NE(std::memcmp(draft, refined, sizeof draft), 0);
  double draftLight = 0, refinedLight = 0;
  for (int y = 0; y < kScreenHeight; ++y)
    for (int x = 0; x < kScreenWidth; ++x) {
      draftLight += LevelLight(draft[y][x]);
      refinedLight += LevelLight(refined[y][x]);
    }
  EXPECT_NEAR(draftLight / (kScreenWidth * kScreenHeight),
              refinedLight / (kScreenWidth * kScreenHeight), 0.01);
}

TEST(Draft, IsRefusedAsTheDitheredGradingIs) {
  const Picture picture(96, 64, Photo);
  PixelsSource source(picture.View(), {0, 0, 96, 64});
  RegionSample bandsOnly, both;
  ASSERT_TRUE(SampleRegion(source, Grading::Bands, bandsOnly));
  ASSERT_TRUE(SampleRegionForEveryGrading(source, both));
  LevelGrid levels{}, before{};
  EXPECT_FALSE(GradeDitheredDraft(bandsOnly, kDefaultThresholds, levels));
  const int beyond[4] = {150, 300, 450, 800};
  EXPECT_FALSE(GradeDitheredDraft(both, beyond, levels));
  EXPECT_EQ(std::memcmp(levels, before, sizeof levels), 0);
}

// The bands are what they always were: the same picture and seed give the
// same file as before the dithered grading came.
TEST(MakeProgram, BandsAreUnchanged) {
  const Picture picture(230, 170, Photo);
  ProgramTemplate tpl = testing::MakeTemplate(kTi83);
  LevelGrid levels;
  PlaneSet planes;
  ASSERT_TRUE(MakeProgram(picture.View(), {7, 9, 200, 150}, kDefaultThresholds, {}, 4242, tpl,
                          levels, planes));
  std::uint64_t hash = 14695981039346656037ull;  // FNV-1a of the file
  for (std::size_t i = 0; i < kTi83.fileSize; ++i) hash = (hash ^ tpl.bytes[i]) * 1099511628211ull;
  EXPECT_EQ(hash, 8350987381355709965ull);
}

}  // namespace
}  // namespace calcfile
