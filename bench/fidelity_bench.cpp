// How close the calculator's screen comes to a set of photographs, as a person
// at arm's length sees both, for the bands and the dithered grading. Each
// picture's program file runs on the machine model and is scored on the dark
// fractions measured there, and on the levels from the file (level / 4).
//
// The score: the source's exact area-averaged luminance against the screen
// model's light, both blurred by a Gaussian of sigma one calculator pixel and
// turned to CIE L*; SSIM on L* (window sigma 1.5) and the mean |dL*|, and the
// same without the blur ("sharp"). With --headroom it also searches the
// dithered levels against that score itself (seconds a photograph) and prints
// how far the score rises.
//
// Usage: bench_fidelity [--headroom] [folder of photographs]. Without a folder
// it reads the photographs that Debian's python3-skimage installs; a missing one is skipped
// with a line that says so. It prints figures; it is no test.
#include <QCoreApplication>
#include <QDir>
#include <QFileInfo>
#include <QImage>
#include <algorithm>
#include <array>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <string>
#include <vector>

#include "calcfile/dither.h"
#include "calcfile/pipeline.h"
#include "calcfile/region.h"
#include "fileio/file_io.h"
#include "ti83model/calculator.h"

namespace {

constexpr int kW = calcfile::kScreenWidth, kH = calcfile::kScreenHeight;
using Image = std::vector<double>;  // kH rows of kW

struct Photo {
  const char* file;
  const char* kind;
};

// Real photographs of different kinds, as python3-skimage ships them.
constexpr Photo kPhotos[] = {
    {"astronaut.png", "face, colour"},
    {"camera.png", "high contrast, grey"},
    {"chelsea.png", "animal fur"},
    {"coffee.png", "colour, still life"},
    {"coins.png", "metal, grey"},
    {"rocket.jpg", "sky"},
    {"text.png", "text"},
    {"page.png", "text, page"},
    {"moon.png", "night, low contrast"},
    {"hubble_deep_field.jpg", "night sky"},
    {"motorcycle_left.png", "colour, detail"},
    {"ihc.png", "microscope, colours of like sums"},
    {"retina.jpg", "dark surround"},
};

// The score's eye and SSIM's window (sigmas in calculator pixels) and
// SSIM's constants on L* (0..100).
constexpr double kEyeSigma = 1, kWindowSigma = 1.5;
constexpr double kC1 = (0.01 * 100) * (0.01 * 100), kC2 = (0.03 * 100) * (0.03 * 100);

double ToLinear(double c) {
  return c <= 0.04045 ? c / 12.92 : std::pow((c + 0.055) / 1.055, 2.4);
}

// The reference, in double precision and independent of the core: linear
// Rec. 709 luminance integrated exactly over each cell's share of the region.
Image Reference(const QImage& rgb, const calcfile::Region& r) {
  std::vector<double> y(std::size_t(r.width) * r.height);
  for (int j = 0; j < r.height; ++j) {
    const uchar* row = rgb.constScanLine(r.y + j) + 3 * r.x;
    for (int i = 0; i < r.width; ++i) {
      const uchar* p = row + 3 * i;
      y[std::size_t(j) * r.width + i] = 0.2126 * ToLinear(p[0] / 255.0) +
                                        0.7152 * ToLinear(p[1] / 255.0) +
                                        0.0722 * ToLinear(p[2] / 255.0);
    }
  }
  // Cell c covers [c * n / cells, (c + 1) * n / cells) of n source pixels.
  auto cover = [](int n, int cells, int c, int i) {
    const double a = double(c) * n / cells, b = double(c + 1) * n / cells;
    return std::max(0.0, std::min<double>(b, i + 1) - std::max<double>(a, i));
  };
  Image out(std::size_t(kW) * kH);
  for (int cy = 0; cy < kH; ++cy)
    for (int cx = 0; cx < kW; ++cx) {
      const int j0 = int(std::floor(double(cy) * r.height / kH));
      const int j1 = std::min(r.height, int(std::ceil(double(cy + 1) * r.height / kH)));
      const int i0 = int(std::floor(double(cx) * r.width / kW));
      const int i1 = std::min(r.width, int(std::ceil(double(cx + 1) * r.width / kW)));
      double sum = 0, area = 0;
      for (int j = j0; j < j1; ++j) {
        const double wy = cover(r.height, kH, cy, j);
        for (int i = i0; i < i1; ++i) {
          const double w = wy * cover(r.width, kW, cx, i);
          sum += w * y[std::size_t(j) * r.width + i];
          area += w;
        }
      }
      out[std::size_t(cy) * kW + cx] = sum / area;
    }
  return out;
}

// A Gaussian blur with the edge pixels repeated beyond the border.
Image Blur(const Image& in, double sigma) {
  const int radius = int(std::ceil(4 * sigma));
  std::vector<double> g(std::size_t(2 * radius + 1));
  double sum = 0;
  for (int k = -radius; k <= radius; ++k)
    sum += g[std::size_t(k + radius)] = std::exp(-0.5 * k * k / (sigma * sigma));
  for (double& v : g) v /= sum;
  Image across(in.size()), out(in.size());
  for (int y = 0; y < kH; ++y)
    for (int x = 0; x < kW; ++x) {
      double s = 0;
      for (int k = -radius; k <= radius; ++k)
        s += g[std::size_t(k + radius)] * in[std::size_t(y) * kW + std::clamp(x + k, 0, kW - 1)];
      across[std::size_t(y) * kW + x] = s;
    }
  for (int y = 0; y < kH; ++y)
    for (int x = 0; x < kW; ++x) {
      double s = 0;
      for (int k = -radius; k <= radius; ++k)
        s +=
            g[std::size_t(k + radius)] * across[std::size_t(std::clamp(y + k, 0, kH - 1)) * kW + x];
      out[std::size_t(y) * kW + x] = s;
    }
  return out;
}

double Lightness(double y) {
  constexpr double e = 216.0 / 24389.0;
  const double f = y > e ? std::cbrt(y) : y / (3 * (6.0 / 29) * (6.0 / 29)) + 4.0 / 29;
  return 116 * f - 16;
}

Image Lightness(const Image& y) {
  Image l(y.size());
  for (std::size_t i = 0; i < y.size(); ++i) l[i] = Lightness(y[i]);
  return l;
}

// SSIM of one window from its means, second moments and cross moment.
double WindowSsim(double ma, double mb, double saa, double sbb, double sab) {
  const double va = saa - ma * ma, vb = sbb - mb * mb, cov = sab - ma * mb;
  return (2 * ma * mb + kC1) * (2 * cov + kC2) / ((ma * ma + mb * mb + kC1) * (va + vb + kC2));
}

double Ssim(const Image& a, const Image& b) {
  Image aa(a.size()), bb(a.size()), ab(a.size());
  for (std::size_t i = 0; i < a.size(); ++i) {
    aa[i] = a[i] * a[i];
    bb[i] = b[i] * b[i];
    ab[i] = a[i] * b[i];
  }
  const Image ma = Blur(a, kWindowSigma), mb = Blur(b, kWindowSigma), saa = Blur(aa, kWindowSigma),
              sbb = Blur(bb, kWindowSigma), sab = Blur(ab, kWindowSigma);
  double sum = 0;
  for (std::size_t i = 0; i < a.size(); ++i)
    sum += WindowSsim(ma[i], mb[i], saa[i], sbb[i], sab[i]);
  return sum / double(a.size());
}

struct Score {
  double ssim = 0, dl = 0, sharpSsim = 0, sharpDl = 0;
};

double MeanAbsDiff(const Image& a, const Image& b) {
  double s = 0;
  for (std::size_t i = 0; i < a.size(); ++i) s += std::abs(a[i] - b[i]);
  return s / double(a.size());
}

Score Judge(const Image& reference, const Image& darkFraction) {
  Image shown(darkFraction.size());
  for (std::size_t i = 0; i < shown.size(); ++i) shown[i] = calcfile::ShadeLight(darkFraction[i]);
  Score s;
  const Image lr = Lightness(Blur(reference, kEyeSigma)), ls = Lightness(Blur(shown, kEyeSigma));
  s.ssim = Ssim(lr, ls);
  s.dl = MeanAbsDiff(lr, ls);
  const Image sr = Lightness(reference), ss = Lightness(shown);
  s.sharpSsim = Ssim(sr, ss);
  s.sharpDl = MeanAbsDiff(sr, ss);
  return s;
}

Image FromLevels(const calcfile::LevelGrid& levels) {
  Image d(std::size_t(kW) * kH);
  for (int y = 0; y < kH; ++y)
    for (int x = 0; x < kW; ++x) d[std::size_t(y) * kW + x] = levels[y][x] / 4.0;
  return d;
}

// ---- Headroom: the levels searched against the score itself ---------------------

// share[p][u]: the weight of pixel u in the blur at p along a line of n
// pixels, the edge pixels repeated beyond the border as Blur does.
std::vector<std::vector<double>> BlurShares(int n, double sigma) {
  const int radius = int(std::ceil(4 * sigma));
  std::vector<double> g(std::size_t(2 * radius + 1));
  double sum = 0;
  for (int k = -radius; k <= radius; ++k)
    sum += g[std::size_t(k + radius)] = std::exp(-0.5 * k * k / (sigma * sigma));
  std::vector<std::vector<double>> share(std::size_t(n), std::vector<double>(std::size_t(n), 0));
  for (int p = 0; p < n; ++p)
    for (int k = -radius; k <= radius; ++k)
      share[std::size_t(p)][std::size_t(std::clamp(p + k, 0, n - 1))] +=
          g[std::size_t(k + radius)] / sum;
  return share;
}

// The summed SSIM map of the score, kept up to date as single pixels of the
// screen change, so that a change's gain is worked out over the windows it
// reaches only.
class ScoreSearch {
 public:
  ScoreSearch(const Image& reference, const Image& shown)
      : eyeX_(BlurShares(kW, kEyeSigma)),
        eyeY_(BlurShares(kH, kEyeSigma)),
        winX_(BlurShares(kW, kWindowSigma)),
        winY_(BlurShares(kH, kWindowSigma)),
        lr_(Lightness(Blur(reference, kEyeSigma))),
        eye_(Blur(shown, kEyeSigma)),
        ls_(Lightness(eye_)) {
    Image rr(lr_.size()), ss(lr_.size()), sr(lr_.size());
    for (std::size_t i = 0; i < lr_.size(); ++i) {
      rr[i] = lr_[i] * lr_[i];
      ss[i] = ls_[i] * ls_[i];
      sr[i] = ls_[i] * lr_[i];
    }
    mr_ = Blur(lr_, kWindowSigma);
    srr_ = Blur(rr, kWindowSigma);
    ms_ = Blur(ls_, kWindowSigma);
    sss_ = Blur(ss, kWindowSigma);
    ssr_ = Blur(sr, kWindowSigma);
    map_.resize(lr_.size());
    for (std::size_t i = 0; i < map_.size(); ++i) map_[i] = Window(i);
  }

  // The gain in summed SSIM if the light at (y, x) changes by d and, with a
  // partner, the partner's by -d; made when commit is set and it gains.
  double Gain(int y, int x, double d, int py, int px, bool partner, bool commit) {
    const int top = std::max(0, std::min(y, partner ? py : y) - kEyeReach);
    const int bottom = std::min(kH - 1, std::max(y, partner ? py : y) + kEyeReach);
    const int left = std::max(0, std::min(x, partner ? px : x) - kEyeReach);
    const int right = std::min(kW - 1, std::max(x, partner ? px : x) + kEyeReach);
    std::vector<double> eye, lightness;  // the changed area, row by row
    for (int v = top; v <= bottom; ++v)
      for (int u = left; u <= right; ++u) {
        double e = eye_[Index(v, u)] + d * eyeY_[v][y] * eyeX_[u][x];
        if (partner) e -= d * eyeY_[v][py] * eyeX_[u][px];
        eye.push_back(e);
        lightness.push_back(Lightness(e));
      }
    const int width = right - left + 1;
    const int wTop = std::max(0, top - kWindowReach),
              wBottom = std::min(kH - 1, bottom + kWindowReach);
    const int wLeft = std::max(0, left - kWindowReach),
              wRight = std::min(kW - 1, right + kWindowReach);
    // The moments' changes, blurred across each changed row, then down.
    const int wWidth = wRight - wLeft + 1;
    std::vector<std::array<double, 3>> across(std::size_t((bottom - top + 1) * wWidth));
    for (int b = top; b <= bottom; ++b)
      for (int u = wLeft; u <= wRight; ++u) {
        std::array<double, 3> t = {0, 0, 0};
        for (int a = left; a <= right; ++a) {
          const std::size_t j = Index(b, a);
          const double w = winX_[u][a], now = lightness[std::size_t((b - top) * width + a - left)];
          t[0] += w * (now - ls_[j]);
          t[1] += w * (now * now - ls_[j] * ls_[j]);
          t[2] += w * (now - ls_[j]) * lr_[j];
        }
        across[std::size_t((b - top) * wWidth + u - wLeft)] = t;
      }
    double gain = 0;
    std::vector<std::array<double, 3>> moments;
    for (int v = wTop; v <= wBottom; ++v)
      for (int u = wLeft; u <= wRight; ++u) {
        const std::size_t i = Index(v, u);
        std::array<double, 3> m = {ms_[i], sss_[i], ssr_[i]};
        for (int b = top; b <= bottom; ++b)
          for (int k = 0; k < 3; ++k)
            m[std::size_t(k)] +=
                winY_[v][b] * across[std::size_t((b - top) * wWidth + u - wLeft)][std::size_t(k)];
        moments.push_back(m);
        gain += WindowSsim(mr_[i], m[0], srr_[i], m[1], m[2]) - map_[i];
      }
    if (commit && gain > 0) {
      for (int v = top, k = 0; v <= bottom; ++v)
        for (int u = left; u <= right; ++u, ++k) {
          eye_[Index(v, u)] = eye[std::size_t(k)];
          ls_[Index(v, u)] = lightness[std::size_t(k)];
        }
      for (int v = wTop, k = 0; v <= wBottom; ++v)
        for (int u = wLeft; u <= wRight; ++u, ++k) {
          const std::size_t i = Index(v, u);
          ms_[i] = moments[std::size_t(k)][0];
          sss_[i] = moments[std::size_t(k)][1];
          ssr_[i] = moments[std::size_t(k)][2];
          map_[i] = Window(i);
        }
    }
    return gain;
  }

 private:
  static constexpr int kEyeReach = int(4 * kEyeSigma + 0.999);
  static constexpr int kWindowReach = int(4 * kWindowSigma + 0.999);
  static std::size_t Index(int y, int x) { return std::size_t(y) * kW + std::size_t(x); }
  double Window(std::size_t i) const {
    return WindowSsim(mr_[i], ms_[i], srr_[i], sss_[i], ssr_[i]);
  }

  std::vector<std::vector<double>> eyeX_, eyeY_, winX_, winY_;
  Image lr_, eye_, ls_, mr_, srr_, ms_, sss_, ssr_, map_;
};

// Direct binary search on the score itself: passes over the screen that
// change a pixel by one level or swap it with a neighbour after it, wherever
// that raises the summed SSIM, until a pass changes nothing. Far too slow for
// the grading (seconds a picture); it shows how much a search of those moves
// could still gain over the grading's own refinement.
void SearchScore(const Image& reference, calcfile::LevelGrid& levels) {
  Image shown(std::size_t(kW) * kH);
  for (int y = 0; y < kH; ++y)
    for (int x = 0; x < kW; ++x)
      shown[std::size_t(y) * kW + x] = calcfile::LevelLight(levels[y][x]);
  ScoreSearch search(reference, shown);
  constexpr int kAfter[4][2] = {{0, 1}, {1, -1}, {1, 0}, {1, 1}};
  for (int pass = 0, moves = 1; pass < 30 && moves > 0; ++pass) {
    moves = 0;
    for (int y = 0; y < kH; ++y)
      for (int x = 0; x < kW; ++x) {
        const int level = levels[y][x];
        double best = 0;
        int bestLevel = level, partnerY = -1, partnerX = -1;
        for (int candidate : {level - 1, level + 1}) {
          if (candidate < 0 || candidate >= calcfile::kLevelCount) continue;
          const double d = calcfile::LevelLight(candidate) - calcfile::LevelLight(level);
          if (const double g = search.Gain(y, x, d, 0, 0, false, false); g > best) {
            best = g;
            bestLevel = candidate;
            partnerY = -1;
          }
        }
        for (const auto& n : kAfter) {
          const int py = y + n[0], px = x + n[1];
          if (py >= kH || px < 0 || px >= kW || levels[py][px] == level) continue;
          const double d = calcfile::LevelLight(levels[py][px]) - calcfile::LevelLight(level);
          if (const double g = search.Gain(y, x, d, py, px, true, false); g > best) {
            best = g;
            bestLevel = levels[py][px];
            partnerY = py;
            partnerX = px;
          }
        }
        if (bestLevel == level) continue;
        const double d = calcfile::LevelLight(bestLevel) - calcfile::LevelLight(level);
        search.Gain(y, x, d, partnerY, partnerX, partnerY >= 0, true);
        if (partnerY >= 0) levels[partnerY][partnerX] = std::uint8_t(level);
        levels[y][x] = std::uint8_t(bestLevel);
        ++moves;
      }
  }
}

// Runs the file on the TI-83 model and measures each pixel's dark fraction
// over whole grey cycles (four planes each), past the first ones.
calcfile::Result<Image> Measure(const calcfile::ProgramTemplate& tpl) {
  ti83::Calculator calc;
  const std::vector<std::uint8_t> file(tpl.bytes, tpl.bytes + tpl.size());
  if (const calcfile::Status loaded = calc.LoadProgramFile(file); !loaded) return loaded.error();
  ti83::RunOptions options;
  options.maxTStates = 6'000'000 / 2;
  const ti83::RunResult first = calc.Run(options);
  constexpr std::size_t kSkip = 8, kCycles = 8;
  if (first.planeStarts.size() < kSkip + 4 * kCycles + 1)
    return calcfile::Fail("the program showed too few planes");
  options.windowStart = first.planeStarts[kSkip];
  options.windowEnd = first.planeStarts[kSkip + 4 * kCycles];
  options.maxTStates = options.windowEnd;
  const ti83::RunResult r = calc.Run(options);
  Image dark(std::size_t(kW) * kH, 0);
  for (int y = 0; y < kH; ++y)
    for (int x = 0; x < kW; ++x) dark[std::size_t(y) * kW + x] = r.DarkFraction(x, y);
  return dark;
}

struct Row {
  std::string name;
  Score bandsModel, dithModel, bandsLevels, dithLevels, dithSearched;
};

}  // namespace

int main(int argc, char** argv) {
  QCoreApplication app(argc, argv);
  bool headroom = false;
  QString given;
  for (int i = 1; i < argc; ++i) {
    if (std::string(argv[i]) == "--headroom")
      headroom = true;
    else
      given = QString::fromLocal8Bit(argv[i]);
  }
  const QString folder =
      given.isEmpty() ? QStringLiteral("/usr/lib/python3/dist-packages/skimage/data") : given;
  calcfile::ProgramTemplate loaded;
  if (!fileio::LoadTemplate(QUORVANE_CONFIG_DAT, calcfile::kTi83, loaded)) {
    std::fprintf(stderr, "cannot load %s\n", QUORVANE_CONFIG_DAT);
    return 1;
  }

  std::vector<Row> rows;
  std::vector<std::string> entries;
  if (!given.isEmpty()) {
    for (const QFileInfo& f : QDir(folder).entryInfoList(QDir::Files, QDir::Name))
      entries.push_back(f.fileName().toStdString());
  } else {
    for (const Photo& p : kPhotos) entries.push_back(p.file);
  }
  for (const std::string& name : entries) {
    const QString path = QDir(folder).filePath(QString::fromStdString(name));
    QImage picture(path);
    if (picture.isNull()) {
      std::printf("skipped %s: not found or not readable (apt-get install python3-skimage)\n",
                  qPrintable(path));
      continue;
    }
    picture = picture.convertToFormat(QImage::Format_RGB888);
    // The largest region of the screen's shape in the middle, as a user selects it.
    const calcfile::Region region =
        calcfile::LargestOfScreenShape({0, 0, picture.width(), picture.height()});
    const calcfile::RgbPixels pixels{picture.constBits(), picture.width(), picture.height(),
                                     std::size_t(picture.bytesPerLine())};
    const Image reference = Reference(picture, region);

    Row row;
    row.name = name;
    for (const calcfile::Grading grading :
         {calcfile::Grading::Bands, calcfile::Grading::Dithered}) {
      calcfile::ProgramSettings settings;
      settings.grading = grading;
      settings.seconds = 60;
      calcfile::ProgramTemplate tpl = loaded;
      calcfile::LevelGrid levels;
      calcfile::PlaneSet planes;
      if (!calcfile::MakeProgram(pixels, region, calcfile::kDefaultThresholds, settings, 1, tpl,
                                 levels, planes)) {
        std::fprintf(stderr, "%s: no program made\n", name.c_str());
        return 1;
      }
      const calcfile::Result<Image> dark = Measure(tpl);
      if (!dark) {
        std::fprintf(stderr, "%s: %s\n", name.c_str(), dark.reason().c_str());
        return 1;
      }
      const bool bands = grading == calcfile::Grading::Bands;
      (bands ? row.bandsModel : row.dithModel) = Judge(reference, *dark);
      (bands ? row.bandsLevels : row.dithLevels) = Judge(reference, FromLevels(levels));
      if (!bands && headroom) {
        SearchScore(reference, levels);
        row.dithSearched = Judge(reference, FromLevels(levels));
      }
    }
    rows.push_back(row);
  }
  if (rows.empty()) {
    std::printf("no photographs scored\n");
    return 0;
  }

  auto table = [&](const char* title, Score Row::*bands, Score Row::*dith) {
    std::printf("\n%s\n", title);
    std::printf("%-26s %18s %18s   %18s %18s\n", "", "bands", "dithered", "bands sharp",
                "dithered sharp");
    std::printf("%-26s %8s %9s %8s %9s   %8s %9s %8s %9s\n", "photograph", "SSIM", "|dL*|", "SSIM",
                "|dL*|", "SSIM", "|dL*|", "SSIM", "|dL*|");
    Score mb, md;
    double minB = 1, minD = 1, maxDlB = 0, maxDlD = 0;
    for (const Row& r : rows) {
      const Score& b = r.*bands;
      const Score& d = r.*dith;
      std::printf("%-26s %8.3f %9.2f %8.3f %9.2f   %8.3f %9.2f %8.3f %9.2f\n", r.name.c_str(),
                  b.ssim, b.dl, d.ssim, d.dl, b.sharpSsim, b.sharpDl, d.sharpSsim, d.sharpDl);
      mb.ssim += b.ssim / rows.size();
      mb.dl += b.dl / rows.size();
      md.ssim += d.ssim / rows.size();
      md.dl += d.dl / rows.size();
      mb.sharpSsim += b.sharpSsim / rows.size();
      mb.sharpDl += b.sharpDl / rows.size();
      md.sharpSsim += d.sharpSsim / rows.size();
      md.sharpDl += d.sharpDl / rows.size();
      minB = std::min(minB, b.ssim);
      minD = std::min(minD, d.ssim);
      maxDlB = std::max(maxDlB, b.dl);
      maxDlD = std::max(maxDlD, d.dl);
    }
    std::printf("%-26s %8.3f %9.2f %8.3f %9.2f   %8.3f %9.2f %8.3f %9.2f\n", "mean", mb.ssim, mb.dl,
                md.ssim, md.dl, mb.sharpSsim, mb.sharpDl, md.sharpSsim, md.sharpDl);
    std::printf("%-26s %8.3f %9.2f %8.3f %9.2f\n", "worst (lowest SSIM, largest |dL*|)", minB,
                maxDlB, minD, maxDlD);
  };
  std::printf(
      "Goals for the dithered grading: mean SSIM >= 0.975, none below 0.95, "
      "|dL*| <= 1.0 on each.\nRegion: the largest 3:2 rectangle in the middle; "
      "default thresholds; seed 1.\n");
  table("Dark fractions measured on the TI-83 model:", &Row::bandsModel, &Row::dithModel);
  table("Levels from the file (level / 4):", &Row::bandsLevels, &Row::dithLevels);
  if (headroom) {
    std::printf("\nHeadroom: the dithered levels searched against the score itself\n");
    std::printf("%-26s %8s %9s   %8s %9s\n", "photograph", "SSIM", "|dL*|", "searched", "|dL*|");
    double before = 0, after = 0, worst = 1;
    for (const Row& r : rows) {
      std::printf("%-26s %8.3f %9.2f   %8.3f %9.2f\n", r.name.c_str(), r.dithLevels.ssim,
                  r.dithLevels.dl, r.dithSearched.ssim, r.dithSearched.dl);
      before += r.dithLevels.ssim / rows.size();
      after += r.dithSearched.ssim / rows.size();
      worst = std::min(worst, r.dithSearched.ssim);
    }
    std::printf("%-26s %8.4f %9s   %8.4f   (worst %.3f)\n", "mean", before, "", after, worst);
  }
  return 0;
}
