// The dithered levels of a few fixed lights, pinned: whatever the grading's
// code becomes, the same light keeps giving the same levels.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>

#include "calcfile/dither.h"

namespace calcfile {
namespace {

struct PinnedLight {
  const char* name;
  double (*light)(int x, int y);
  int thresholds[4];
  std::uint64_t levelsHash;  // FNV-1a of the 64 x 96 levels, row after row
};

double Ramp(int x, int) {
  return x / (kScreenWidth - 1.0);
}
double Flat(int, int) {
  return 0.3;
}
// A disc on a diagonal gradient with a band of fine detail: smooth tone,
// edges and texture at once.
double Scene(int x, int y) {
  const double dx = x - 48, dy = y - 32;
  if (dx * dx + dy * dy < 18 * 18) return 0.05;
  if (y > 50) return 0.5 + 0.4 * std::sin(x * 1.7) * std::cos(y * 2.3);
  return (x + y) / (kScreenWidth + kScreenHeight - 2.0);
}

std::uint64_t HashOf(const LevelGrid& levels) {
  std::uint64_t hash = 14695981039346656037ull;
  for (int y = 0; y < kScreenHeight; ++y)
    for (int x = 0; x < kScreenWidth; ++x) hash = (hash ^ levels[y][x]) * 1099511628211ull;
  return hash;
}

class DitherPins : public ::testing::TestWithParam<PinnedLight> {};

TEST_P(DitherPins, GiveTheSameLevels) {
  const PinnedLight& pin = GetParam();
  LightGrid light;
  for (int y = 0; y < kScreenHeight; ++y)
    for (int x = 0; x < kScreenWidth; ++x) light[y][x] = pin.light(x, y);
  LevelGrid levels;
  ASSERT_TRUE(GradeDithered(light, pin.thresholds, levels));
  EXPECT_EQ(HashOf(levels), pin.levelsHash) << pin.name;
}

INSTANTIATE_TEST_SUITE_P(
    Light, DitherPins,
    ::testing::Values(
        PinnedLight{"ramp", Ramp, {150, 300, 450, 600}, 9090209338132980355ull},
        PinnedLight{"flat", Flat, {150, 300, 450, 600}, 16025107709954003606ull},
        PinnedLight{"scene", Scene, {150, 300, 450, 600}, 4868090194075058159ull},
        PinnedLight{"scene, bars moved", Scene, {100, 320, 500, 700}, 15218468362286998124ull}),
    [](const ::testing::TestParamInfo<PinnedLight>& info) { return std::to_string(info.index); });

}  // namespace
}  // namespace calcfile
