// Times the two gradings of a 700x550 picture in the core, as the desktop
// tool's preview and save run them: the bands (the 192x128 capture and its
// thresholds) and the dithered grading (the exact area average of the light,
// error diffusion and the refinement), and the one road's steps: the region
// sampled once for both, then graded again as a bar moves. Prints medians;
// it is no test.
//
// Usage: bench_dither [runs]
#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <ctime>
#include <functional>
#include <memory>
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

double ThreadCpuMs() {
  timespec t{};
  clock_gettime(CLOCK_THREAD_CPUTIME_ID, &t);
  return t.tv_sec * 1e3 + t.tv_nsec / 1e6;
}

// One call's time in milliseconds: the median processor time of this
// thread, which other programs on a busy machine do not inflate, and the
// fastest wall-clock time.
struct Timing {
  double cpu, wall;
};

Timing Measure(int runs, const std::function<void()>& work) {
  std::vector<double> cpu, wall;
  work();  // warm the caches
  for (int i = 0; i < runs; ++i) {
    const double c = ThreadCpuMs();
    const auto start = std::chrono::steady_clock::now();
    work();
    wall.push_back(
        std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - start)
            .count());
    cpu.push_back(ThreadCpuMs() - c);
  }
  std::sort(cpu.begin(), cpu.end());
  return {cpu[cpu.size() / 2], *std::min_element(wall.begin(), wall.end())};
}

// The work timed never fails; were it to, its figures would mean nothing.
void Require(const calcfile::Status& status) {
  if (status) return;
  std::fprintf(stderr, "bench_dither: %s\n", status.reason().c_str());
  std::exit(1);
}

}  // namespace

int main(int argc, char** argv) {
  const int runs = argc > 1 ? std::max(1, std::atoi(argv[1])) : 51;
  const std::vector<std::uint8_t> rgb = MakePicture();
  const std::size_t stride = 3 * kWidth;

  calcfile::RgbCapture capture;
  calcfile::LevelGrid levels;
  calcfile::LightGrid light;
  calcfile::PixelsSource region({rgb.data(), kWidth, kHeight, stride}, {0, 0, kWidth, kHeight});
  const auto sample = std::make_unique<calcfile::RegionSample>();
  const int shaped[4] = {200, 320, 430, 580};
  const struct {
    const char* what;
    std::function<void()> work;
    const char* note;
  } rows[] = {
      {"bands: stretch to 192x128",
       [&] { calcfile::StretchToCapture(rgb.data(), kWidth, kHeight, stride, capture); }, ""},
      {"bands: grade with the thresholds",
       [&] { Require(calcfile::ComputeLevels(capture, calcfile::kDefaultThresholds, levels)); },
       ""},
      {"dithered: exact area average of the light",
       [&] { calcfile::AverageLight(rgb.data(), kWidth, kHeight, stride, light); }, ""},
      {"dithered: diffusion and refinement",
       [&] { Require(calcfile::GradeDithered(light, calcfile::kDefaultThresholds, levels)); }, ""},
      {"dithered: a bar moved (tone, diffusion, refinement)",
       [&] { Require(calcfile::GradeDithered(light, shaped, levels)); }, ""},
      {"dithered: all of it, from the picture",
       [&] {
         calcfile::AverageLight(rgb.data(), kWidth, kHeight, stride, light);
         Require(calcfile::GradeDithered(light, calcfile::kDefaultThresholds, levels));
       },
       "   (target: at most 10 ms)"},
      {"the desktop's open: sampled once for both gradings",
       [&] { Require(calcfile::SampleRegionForEveryGrading(region, *sample)); }, ""},
      {"the desktop's bar moved: bands from the sample",
       [&] { Require(calcfile::GradeLevels(*sample, shaped, calcfile::Grading::Bands, levels)); },
       ""},
      {"the desktop's bar moved: dithered from the sample",
       [&] {
         Require(calcfile::GradeLevels(*sample, shaped, calcfile::Grading::Dithered, levels));
       },
       ""},
  };
  std::printf("A 700x550 picture, %d runs:%*s %10s %10s\n", runs, 30, "", "processor", "wall");
  std::printf("%56s %10s %10s\n", "", "(median)", "(fastest)");
  for (const auto& row : rows) {
    const Timing t = Measure(runs, row.work);
    std::printf("  %-52s %7.3f ms %7.3f ms%s\n", row.what, t.cpu, t.wall, row.note);
  }
  return 0;
}
