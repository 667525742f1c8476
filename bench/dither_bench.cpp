// Times the two gradings of a 700x550 picture in the core, as the desktop
// tool's preview and save run them: the bands (the 192x128 capture and its
// thresholds) and the dithered grading (the exact area average of the light,
// error diffusion and the refinement). Prints medians; it is no test.
//
// Usage: bench_dither [runs]
#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <functional>
#include <vector>

#include "calcfile/dither.h"
#include "calcfile/pipeline.h"

namespace {

constexpr int kWidth = 700, kHeight = 550;

// A picture with smooth tones, edges and fine detail: a colour gradient, a
// disc and a band of noise.
std::vector<std::uint8_t> MakePicture() {
  std::vector<std::uint8_t> rgb(std::size_t(3) * kWidth * kHeight);
  std::uint32_t noise = 12345;
  for (int y = 0; y < kHeight; ++y)
    for (int x = 0; x < kWidth; ++x) {
      std::uint8_t* p = &rgb[3 * (std::size_t(y) * kWidth + x)];
      const double dx = x - 350, dy = y - 275;
      const bool disc = dx * dx + dy * dy < 150 * 150;
      noise = noise * 1664525u + 1013904223u;
      const int n = y > 450 ? int(noise >> 24) - 128 : 0;
      p[0] = std::uint8_t(std::clamp(x * 255 / kWidth + n, 0, 255));
      p[1] = std::uint8_t(std::clamp((disc ? 40 : y * 255 / kHeight) + n, 0, 255));
      p[2] = std::uint8_t(std::clamp(200 - x / 4 + n, 0, 255));
    }
  return rgb;
}

// The median time of one call, in milliseconds.
double Median(int runs, const std::function<void()>& work) {
  std::vector<double> ms;
  work();  // warm the caches
  for (int i = 0; i < runs; ++i) {
    const auto start = std::chrono::steady_clock::now();
    work();
    ms.push_back(std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - start)
                     .count());
  }
  std::sort(ms.begin(), ms.end());
  return ms[ms.size() / 2];
}

}  // namespace

int main(int argc, char** argv) {
  const int runs = argc > 1 ? std::max(1, std::atoi(argv[1])) : 51;
  const std::vector<std::uint8_t> rgb = MakePicture();
  const std::size_t stride = 3 * kWidth;

  calcfile::RgbCapture capture;
  calcfile::LevelGrid levels;
  calcfile::LightGrid light;
  const double stretch = Median(
      runs, [&] { calcfile::StretchToCapture(rgb.data(), kWidth, kHeight, stride, capture); });
  const double bands =
      Median(runs, [&] { calcfile::ComputeLevels(capture, calcfile::kDefaultThresholds, levels); });
  const double average =
      Median(runs, [&] { calcfile::AverageLight(rgb.data(), kWidth, kHeight, stride, light); });
  const double grade =
      Median(runs, [&] { calcfile::GradeDithered(light, calcfile::kDefaultThresholds, levels); });
  const int shaped[4] = {200, 320, 430, 580};
  const double gradeShaped = Median(runs, [&] { calcfile::GradeDithered(light, shaped, levels); });
  const double both = Median(runs, [&] {
    calcfile::AverageLight(rgb.data(), kWidth, kHeight, stride, light);
    calcfile::GradeDithered(light, calcfile::kDefaultThresholds, levels);
  });

  std::printf("A 700x550 picture, medians of %d runs:\n", runs);
  std::printf("  %-52s %8.3f ms\n", "bands: stretch to 192x128", stretch);
  std::printf("  %-52s %8.3f ms\n", "bands: grade with the thresholds", bands);
  std::printf("  %-52s %8.3f ms\n", "dithered: exact area average of the light", average);
  std::printf("  %-52s %8.3f ms\n", "dithered: tone, diffusion and refinement", grade);
  std::printf("  %-52s %8.3f ms\n", "dithered: the same with the bars moved", gradeShaped);
  std::printf("  %-52s %8.3f ms   (target: at most 10 ms)\n",
              "dithered: all of it, from the picture", both);
  std::printf("  %-52s %8.3f ms\n", "a bar dragged: tone, diffusion, refinement", gradeShaped);
  return 0;
}
