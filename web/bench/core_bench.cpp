// The core's work for one picture, timed: a 700x550 region sampled for both
// gradings, then graded with the bands and dithered. Built natively and to
// WebAssembly by web/bench/run.sh, which prints the ratio of their times.
// Each step's fastest round is printed: on a busy machine the other
// programs only ever add time, so the fastest is the closest to the work's own.
#include <algorithm>
#include <chrono>
#include <cstdint>
#include <cstdio>
#include <memory>
#include <vector>

#include "calcfile/pipeline.h"

namespace {

constexpr int kWidth = 700, kHeight = 550, kRounds = 40;

double Milliseconds(std::chrono::steady_clock::duration d) {
  return std::chrono::duration<double, std::milli>(d).count();
}

}  // namespace

int main() {
  std::vector<std::uint8_t> rgba(std::size_t{kWidth} * kHeight * 4);
  for (int y = 0; y < kHeight; ++y)
    for (int x = 0; x < kWidth; ++x) {
      std::uint8_t* p = &rgba[(static_cast<std::size_t>(y) * kWidth + x) * 4];
      p[0] = std::uint8_t(x * 255 / kWidth);
      p[1] = std::uint8_t(y * 255 / kHeight);
      p[2] = std::uint8_t((x ^ y) & 0xFF);
    }
  const calcfile::RgbPixels picture{rgba.data(), kWidth, kHeight, 4 * std::size_t{kWidth}, 4};
  auto sample = std::make_unique<calcfile::RegionSample>();
  calcfile::LevelGrid levels;
  const int thresholds[4] = {150, 300, 450, 600};
  using Clock = std::chrono::steady_clock;
  Clock::duration sampling = Clock::duration::max(), bands = sampling, dithered = sampling;
  for (int round = 0; round < kRounds; ++round) {
    calcfile::PixelsSource source(picture, {0, 0, kWidth, kHeight});
    auto start = Clock::now();
    if (!calcfile::SampleRegionForEveryGrading(source, *sample)) return 1;
    auto sampled = Clock::now();
    if (!calcfile::GradeLevels(*sample, thresholds, calcfile::Grading::Bands, levels)) return 1;
    auto banded = Clock::now();
    if (!calcfile::GradeLevels(*sample, thresholds, calcfile::Grading::Dithered, levels)) return 1;
    auto done = Clock::now();
    sampling = std::min(sampling, sampled - start);
    bands = std::min(bands, banded - sampled);
    dithered = std::min(dithered, done - banded);
  }
  std::printf("%.3f %.3f %.3f\n", Milliseconds(sampling), Milliseconds(bands),
              Milliseconds(dithered));
  return 0;
}
