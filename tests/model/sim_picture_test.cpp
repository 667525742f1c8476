// quorvane-sim's picture of the screen: it draws the dark time of each pixel
// through the core's screen model, so it shows what the desktop preview shows
// for the same levels.
#include <gtest/gtest.h>

#include <cstdint>
#include <vector>

#include "calcfile/calcfile.h"
#include "report.h"

namespace sim {
namespace {

// A run whose pixel (x, y) was dark for level(x, y) quarters of the window,
// as a program showing that level in four equal planes leaves it.
ti83::RunResult RunShowing(int (*level)(int x, int y)) {
  ti83::RunResult run;
  run.windowStart = 1000;
  run.windowEnd = 1000 + 4 * 15000;
  for (int y = 0; y < ti83::kScreenHeight; ++y)
    for (int x = 0; x < ti83::kScreenWidth; ++x)
      run.darkTStates.push_back(static_cast<std::uint64_t>(level(x, y)) * 15000);
  return run;
}

int Diagonals(int x, int y) {
  return (x + y) % calcfile::kLevelCount;
}

TEST(SimPicture, ShowsEachLevelInThePreviewsGrey) {
  for (int level = 0; level < calcfile::kLevelCount; ++level)
    EXPECT_EQ(ScreenGrey(level / 4.0), calcfile::kGreyPalette[level]) << "level " << level;
}

TEST(SimPicture, DrawsTheLevelsAsThePreviewDoes) {
  constexpr int kScale = 3;
  const std::vector<std::uint8_t> grey = ScreenPicture(RunShowing(Diagonals), kScale);
  const int width = ti83::kScreenWidth * kScale;
  ASSERT_EQ(grey.size(), static_cast<std::size_t>(width) * ti83::kScreenHeight * kScale);
  for (int y = 0; y < ti83::kScreenHeight * kScale; ++y)
    for (int x = 0; x < width; ++x)
      ASSERT_EQ(grey[static_cast<std::size_t>(y) * width + x],
                calcfile::kGreyPalette[Diagonals(x / kScale, y / kScale)])
          << x << "," << y;
}

// Between two levels' fractions the grey lies between their greys, darker as
// the pixel is dark for longer.
TEST(SimPicture, DarkensSteadilyBetweenTheLevels) {
  int previous = 256;
  for (int step = 0; step <= 64; ++step) {
    const int grey = ScreenGrey(step / 64.0);
    EXPECT_LT(grey, previous) << "dark fraction " << step << "/64";
    previous = grey;
  }
}

}  // namespace
}  // namespace sim
