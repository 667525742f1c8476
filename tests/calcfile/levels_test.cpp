// The stretch to 192x128 and the reduction to grey levels.
#include <gtest/gtest.h>

#include <cstdint>
#include <cstring>
#include <memory>
#include <vector>

#include "calcfile/calcfile.h"

namespace calcfile {
namespace {

// A capture is 72 KiB: keep it on the heap.
struct Capture {
  RgbCapture rgb{};
};

// ---- Stretch ----------------------------------------------------------------

// A source picture whose pixels name their own position: R and G carry the
// low bytes of x and y, B their high bits. Rows are padded, as in a BMP.
struct CodedPicture {
  int width, height;
  std::size_t stride;
  std::vector<std::uint8_t> rgb;

  CodedPicture(int w, int h) : width(w), height(h), stride((3 * w + 3) / 4 * 4 + 4) {
    rgb.assign(stride * h, 0xEE);  // the padding never shows up in the output
    for (int y = 0; y < h; ++y)
      for (int x = 0; x < w; ++x) {
        std::uint8_t* px = &rgb[y * stride + 3 * x];
        px[0] = static_cast<std::uint8_t>(x & 0xFF);
        px[1] = static_cast<std::uint8_t>(y & 0xFF);
        px[2] = static_cast<std::uint8_t>((x >> 8) | ((y >> 8) << 4));
      }
  }
};

int SourceX(const std::uint8_t* px) {
  return px[0] | ((px[2] & 0x0F) << 8);
}
int SourceY(const std::uint8_t* px) {
  return px[1] | ((px[2] >> 4) << 8);
}

TEST(StretchToCapture, ExactlyDoublesA96By64Region) {
  CodedPicture pic(96, 64);
  auto capture = std::make_unique<Capture>();
  RgbCapture& out = capture->rgb;
  StretchToCapture(pic.rgb.data(), pic.width, pic.height, pic.stride, out);
  for (int y = 0; y < kCaptureHeight; ++y)
    for (int x = 0; x < kCaptureWidth; ++x) {
      ASSERT_EQ(SourceX(out[y][x]), x / 2) << "x=" << x << " y=" << y;
      ASSERT_EQ(SourceY(out[y][x]), y / 2) << "x=" << x << " y=" << y;
    }
}

TEST(StretchToCapture, GivesWhiteWithoutAPicture) {
  auto capture = std::make_unique<Capture>();
  std::memset(capture->rgb, 0, sizeof capture->rgb);
  StretchToCapture(nullptr, 0, 0, 0, capture->rgb);
  EXPECT_EQ(capture->rgb[0][0][0], 255);
  EXPECT_EQ(capture->rgb[127][191][2], 255);
}

struct StretchCase {
  int width, height;
  int outX, outY;  // an output pixel
  int srcX, srcY;  // the source pixel whose centre it samples
};

void PrintTo(const StretchCase& c, std::ostream* os) {
  *os << c.width << 'x' << c.height << " out(" << c.outX << ',' << c.outY << ')';
}

class StretchSampling : public ::testing::TestWithParam<StretchCase> {};

TEST_P(StretchSampling, TakesThePixelUnderTheSampleCentre) {
  const StretchCase& c = GetParam();
  CodedPicture pic(c.width, c.height);
  auto capture = std::make_unique<Capture>();
  RgbCapture& out = capture->rgb;
  StretchToCapture(pic.rgb.data(), pic.width, pic.height, pic.stride, out);
  EXPECT_EQ(SourceX(out[c.outY][c.outX]), c.srcX);
  EXPECT_EQ(SourceY(out[c.outY][c.outX]), c.srcY);
}

// Worked by hand: source = floor((2*out + 1) * size / (2 * 192 or 2 * 128)).
INSTANTIATE_TEST_SUITE_P(EdgesAndMiddles, StretchSampling,
                         ::testing::Values(
                             // 95x63: slightly smaller than the screen, never outside it
                             StretchCase{95, 63, 0, 0, 0, 0},        //
                             StretchCase{95, 63, 191, 127, 94, 62},  // 18145/384, 16065/256
                             StretchCase{95, 63, 95, 63, 47, 31},    // 18145/384, 8001/256
                             StretchCase{95, 63, 96, 64, 47, 31},    // 18335/384, 8127/256
                             StretchCase{95, 63, 2, 1, 1, 0},        // 475/384, 189/256
                             // 700x550: the largest picture
                             StretchCase{700, 550, 0, 0, 1, 2},          // 700/384, 550/256
                             StretchCase{700, 550, 191, 127, 698, 547},  // 268100/384, 140250/256
                             StretchCase{700, 550, 1, 1, 5, 6},          // 2100/384, 1650/256
                             StretchCase{700, 550, 96, 64, 351, 277}     // 135100/384, 70950/256
                             ));

// ---- Grey levels --------------------------------------------------------------

// Fills every 2x2 block with twelve bytes summing to `sum` (0..3060).
std::unique_ptr<Capture> UniformCapture(int sum) {
  auto capture = std::make_unique<Capture>();
  RgbCapture& rgb = capture->rgb;
  for (int y = 0; y < kCaptureHeight; ++y)
    for (int x = 0; x < kCaptureWidth; ++x)
      for (int c = 0; c < 3; ++c) {
        const int n = 6 * (y % 2) + 3 * (x % 2) + c;  // 0..11 within the block
        rgb[y][x][c] = static_cast<std::uint8_t>(sum / 12 + (n < sum % 12 ? 1 : 0));
      }
  return capture;
}

struct LevelCase {
  const char* what;
  int thresholds[4];
  int sum;  // of the twelve bytes of each block; brightness is sum / 4
  int level;
};

void PrintTo(const LevelCase& c, std::ostream* os) {
  *os << c.what;
}

class LevelThresholds : public ::testing::TestWithParam<LevelCase> {};

TEST_P(LevelThresholds, MapBrightnessToLevel) {
  const LevelCase& c = GetParam();
  auto capture = UniformCapture(c.sum);
  LevelGrid levels;
  ASSERT_TRUE(ComputeLevels(capture->rgb, c.thresholds, levels));
  for (int y = 0; y < kScreenHeight; ++y)
    for (int x = 0; x < kScreenWidth; ++x)
      ASSERT_EQ(levels[y][x], c.level) << c.what << " at x=" << x << " y=" << y;
}

#define DEFAULT_BARS \
  { 150, 300, 450, 600 }
INSTANTIATE_TEST_SUITE_P(
    Edges, LevelThresholds,
    ::testing::Values(LevelCase{"black", DEFAULT_BARS, 0, 4},
                      LevelCase{"149 black", DEFAULT_BARS, 149 * 4, 4},
                      LevelCase{"149.75 truncates to black", DEFAULT_BARS, 149 * 4 + 3, 4},
                      LevelCase{"150 dark grey", DEFAULT_BARS, 150 * 4, 3},
                      LevelCase{"299 dark grey", DEFAULT_BARS, 299 * 4, 3},
                      LevelCase{"300 grey", DEFAULT_BARS, 300 * 4, 2},
                      LevelCase{"450 light grey", DEFAULT_BARS, 450 * 4, 1},
                      LevelCase{"599.75 truncates to light grey", DEFAULT_BARS, 599 * 4 + 3, 1},
                      LevelCase{"600 white", DEFAULT_BARS, 600 * 4, 0},
                      LevelCase{"pure white", DEFAULT_BARS, 3060, 0},
                      LevelCase{"pure red is 255", DEFAULT_BARS, 255 * 4, 3},
                      LevelCase{"TBar1 at 0: no black", {0, 300, 450, 600}, 0, 3},
                      LevelCase{"all bars at 0: all white", {0, 0, 0, 0}, 0, 0},
                      LevelCase{"all bars at 767: white is black", {767, 767, 767, 767}, 3060, 4},
                      LevelCase{"TBar2 below TBar1, dark", {300, 200, 450, 600}, 250 * 4, 4},
                      LevelCase{"TBar2 below TBar1, at TBar1", {300, 200, 450, 600}, 300 * 4, 2},
                      LevelCase{"TBar2 below TBar1, below TBar3", {300, 200, 450, 600}, 449 * 4, 2},
                      LevelCase{"TBar3 equal to TBar2", {150, 300, 300, 600}, 300 * 4, 1}));
#undef DEFAULT_BARS

TEST(ComputeLevels, EachCellReadsItsOwnBlock) {
  auto capture = UniformCapture(3060);  // white
  RgbCapture& rgb = capture->rgb;
  // Darken single pixels of three blocks; one dark pixel of four gives 573.
  rgb[0][0][0] = rgb[0][0][1] = rgb[0][0][2] = 0;              // cell (0, 0)
  rgb[127][191][0] = rgb[127][191][1] = rgb[127][191][2] = 0;  // cell (95, 63)
  rgb[21][40][0] = rgb[21][40][1] = rgb[21][40][2] = 0;        // cell (20, 10)
  LevelGrid levels;
  ASSERT_TRUE(ComputeLevels(rgb, kDefaultThresholds, levels));
  for (int y = 0; y < kScreenHeight; ++y)
    for (int x = 0; x < kScreenWidth; ++x) {
      const bool dark = (x == 0 && y == 0) || (x == 95 && y == 63) || (x == 20 && y == 10);
      ASSERT_EQ(levels[y][x], dark ? 1 : 0) << "x=" << x << " y=" << y;
    }
}

// Each level in its grey from the one shade table, as a square of scale.
TEST(PaintLevels, EachLevelCellIsASquareOfItsGrey) {
  LevelGrid levels = {};
  for (int y = 0; y < kScreenHeight; ++y)
    for (int x = 0; x < kScreenWidth; ++x)
      levels[y][x] = static_cast<std::uint8_t>((x + 2 * y) % 5);
  for (int scale : {1, 2, 3}) {
    const std::vector<std::uint8_t> greys = PaintLevels(levels, scale);
    const int width = kScreenWidth * scale;
    ASSERT_EQ(greys.size(), static_cast<std::size_t>(width) * kScreenHeight * scale);
    for (int y = 0; y < kScreenHeight * scale; ++y)
      for (int x = 0; x < width; ++x)
        ASSERT_EQ(greys[y * width + x], kGreyPalette[levels[y / scale][x / scale]])
            << "scale " << scale << " at " << x << "," << y;
  }
  EXPECT_EQ(std::vector<int>(std::begin(kGreyPalette), std::end(kGreyPalette)),
            (std::vector<int>{200, 170, 117, 54, 0}));
}

}  // namespace
}  // namespace calcfile
