// The dithered grading: area-averaged light, the screen's shades, error
// diffusion and the refinement against the blurred error.
#include "calcfile/dither.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <cstring>
#include <memory>
#include <optional>

namespace calcfile {

// ---- The screen model --------------------------------------------------------

double SrgbToLinear(double c) {
  return c <= 0.04045 ? c / 12.92 : std::pow((c + 0.055) / 1.055, 2.4);
}

double LinearToSrgb(double y) {
  return y <= 0.0031308 ? 12.92 * y : 1.055 * std::pow(y, 1.0 / 2.4) - 0.055;
}

namespace {

std::array<double, kLevelCount> MakeLevelLight() {
  std::array<double, kLevelCount> light{};
  const double white = SrgbToLinear(kGreyPalette[0] / 255.0);
  for (int l = 0; l < kLevelCount; ++l) light[l] = SrgbToLinear(kGreyPalette[l] / 255.0) / white;
  return light;
}

const std::array<double, kLevelCount>& Shades() {
  static const std::array<double, kLevelCount> shades = MakeLevelLight();
  return shades;
}

}  // namespace

double LevelLight(int level) {
  return Shades()[static_cast<std::size_t>(std::clamp(level, 0, kLevelCount - 1))];
}

double ShadeLight(double darkFraction) {
  const double t = std::clamp(darkFraction, 0.0, 1.0) * (kLevelCount - 1);
  const int low = std::min(static_cast<int>(t), kLevelCount - 2);
  const double f = t - low;
  return LevelLight(low) * (1 - f) + LevelLight(low + 1) * f;
}

// ---- The picture as light ----------------------------------------------------

namespace {

// Linear light of each sRGB byte, white = 65536.
constexpr int kLinearBits = 16;
// Rec. 709 luminance weights, in 65536ths, summing to 65536.
constexpr std::int64_t kRed = 13933, kGreen = 46871, kBlue = 4732;

const std::array<std::uint32_t, 256>& LinearTable() {
  static const std::array<std::uint32_t, 256> table = [] {
    std::array<std::uint32_t, 256> t{};
    for (int c = 0; c < 256; ++c)
      t[c] = static_cast<std::uint32_t>(std::lround(SrgbToLinear(c / 255.0) * (1 << kLinearBits)));
    return t;
  }();
  return table;
}

// How sources of `count` pixels split over `cells` cells: in units of
// 1/cells of a source pixel, each source pixel is `cells` long and each cell
// `count` long; every overlap becomes a span.
template <typename Span>
std::vector<Span> Overlaps(int count, int cells) {
  std::vector<Span> spans;
  spans.reserve(static_cast<std::size_t>(count + cells));
  std::int64_t pos = 0;
  int source = 0, cell = 0;
  while (source < count && cell < cells) {
    const std::int64_t sourceEnd = std::int64_t{source + 1} * cells;
    const std::int64_t cellEnd = std::int64_t{cell + 1} * count;
    const std::int64_t end = std::min(sourceEnd, cellEnd);
    spans.push_back({source, cell, static_cast<std::uint32_t>(end - pos)});
    pos = end;
    if (end == sourceEnd) ++source;
    if (end == cellEnd) ++cell;
  }
  return spans;
}

// The luminance weights folded into the linear light of each byte, one
// table a colour: a pixel's light is the sum of three looked-up values.
struct WeightedLight {
  std::array<std::uint32_t, 256> red, green, blue;
};

WeightedLight MakeWeightedTables() {
  const auto& linear = LinearTable();
  WeightedLight t{};
  for (std::size_t c = 0; c < 256; ++c) {
    t.red[c] = static_cast<std::uint32_t>(kRed * linear[c]);
    t.green[c] = static_cast<std::uint32_t>(kGreen * linear[c]);
    t.blue[c] = static_cast<std::uint32_t>(kBlue * linear[c]);
  }
  return t;
}

// Made as the program starts, at a fixed address: the sampling's lookups
// then need no guard and, in WebAssembly, fold the table's address into
// each load.
const WeightedLight kWeightedLight = MakeWeightedTables();

}  // namespace

std::vector<AreaAverage::CellColumns> AreaAverage::PlanColumns(const std::vector<Span>& spans) {
  std::vector<CellColumns> cells(kScreenWidth);
  std::vector<bool> started(kScreenWidth, false);
  for (const Span& s : spans) {
    CellColumns& c = cells[static_cast<std::size_t>(s.cell)];
    if (s.weight ==
        static_cast<std::uint32_t>(kScreenWidth)) {  // the whole source pixel lies in the cell
      if (c.wholeBegin == c.wholeEnd) c.wholeBegin = s.source;
      c.wholeEnd = s.source + 1;
    } else {
      // A cut pixel before the whole ones is the cell's first edge, else its last.
      const int edge = started[static_cast<std::size_t>(s.cell)] ? 1 : 0;
      c.edgeSource[edge] = s.source;
      c.edgeWeight[edge] = s.weight;
    }
    started[static_cast<std::size_t>(s.cell)] = true;
  }
  return cells;
}

AreaAverage::AreaAverage(int width, int height)
    : width_(std::max(width, 1)),
      height_(std::max(height, 1)),
      rows_(Overlaps<Span>(height_, kScreenHeight)),
      columns_(PlanColumns(Overlaps<Span>(width_, kScreenWidth))),
      firstRowSpan_(static_cast<std::size_t>(height_) + 1, rows_.size()),
      line_(kScreenWidth),
      cells_(static_cast<std::size_t>(kScreenWidth) * kScreenHeight) {
  for (std::size_t i = rows_.size(); i-- > 0;)
    firstRowSpan_[static_cast<std::size_t>(rows_[i].source)] = i;
}

namespace {

// A pixel's weighted light (white is 2^32). Its three bytes are read one by
// one, RGBA too: in WebAssembly a byte load and the table's address fold into
// two instructions, where a 32-bit word takes a shift and a mask a byte, and
// natively byte loads are as quick.
std::uint64_t PixelLight(const WeightedLight& w, const std::uint8_t* px) {
  return std::uint64_t{w.red[px[0]]} + w.green[px[1]] + w.blue[px[2]];
}

// The light of count pixels, summed in two halves: the even pixels' and the
// odd ones'. Each sum then waits on every other pixel only, and WebAssembly,
// which adds a pixel's three values to the running sum one after another,
// looks up two pixels at once.
template <int kPixelBytes>
std::uint64_t WholeLight(const std::uint8_t* px, int count) {
  const WeightedLight& w = kWeightedLight;
  std::uint64_t even = 0, odd = 0;
  int i = 0;
  for (; i + 2 <= count; i += 2, px += 2 * kPixelBytes) {
    even += PixelLight(w, px);
    odd += PixelLight(w, px + kPixelBytes);
  }
  if (i < count) even += PixelLight(w, px);
  return even + odd;
}

}  // namespace

// One row binned into the cells' columns: each cell's whole pixels summed,
// then weighted at once, and its cut ones. In a region at least as wide as
// the screen a cut pixel lies in two cells, its 96ths split between the
// cell it ends and the next one: it is looked up once, and its share of the
// next cell carried over.
template <int kPixelBytes>
void AreaAverage::BinRow(const std::uint8_t* pixels) {
  const WeightedLight& w = kWeightedLight;
  const auto light = [&](int source) {
    return PixelLight(w, pixels + kPixelBytes * static_cast<std::size_t>(source));
  };
  if (width_ < kScreenWidth) {
    BinNarrowRow(light);
    return;
  }
  constexpr auto kCellLength = static_cast<std::uint32_t>(kScreenWidth);
  std::uint64_t carried = 0;
  for (std::size_t cell = 0; cell < columns_.size(); ++cell) {
    const CellColumns& c = columns_[cell];
    const std::uint64_t whole = WholeLight<kPixelBytes>(
        pixels + kPixelBytes * static_cast<std::size_t>(c.wholeBegin), c.wholeEnd - c.wholeBegin);
    std::uint64_t sum = whole * kCellLength + carried;
    carried = 0;
    if (c.edgeWeight[1] != 0) {
      const std::uint64_t cut = light(c.edgeSource[1]);
      sum += cut * c.edgeWeight[1];
      carried = cut * (kCellLength - c.edgeWeight[1]);
    }
    line_[cell] = static_cast<std::int64_t>(sum);
  }
}

// A region narrower than the screen: no pixel lies wholly in a cell, and a
// cell holds parts of one or two pixels.
template <typename Light>
void AreaAverage::BinNarrowRow(const Light& light) {
  for (std::size_t cell = 0; cell < columns_.size(); ++cell) {
    const CellColumns& c = columns_[cell];
    line_[cell] = static_cast<std::int64_t>(light(c.edgeSource[0]) * c.edgeWeight[0] +
                                            light(c.edgeSource[1]) * c.edgeWeight[1]);
  }
}

void AreaAverage::AddRow(int y, const std::uint8_t* rgb, int bytesPerPixel) {
  if (y < 0 || y >= height_ || rgb == nullptr) return;
  if (bytesPerPixel == 4)
    BinRow<4>(rgb);
  else
    BinRow<3>(rgb);
  for (std::size_t i = firstRowSpan_[static_cast<std::size_t>(y)];
       i < rows_.size() && rows_[i].source == y; ++i) {
    std::uint64_t* cellRow = &cells_[static_cast<std::size_t>(rows_[i].cell) * kScreenWidth];
    for (int x = 0; x < kScreenWidth; ++x)
      cellRow[x] +=
          static_cast<std::uint64_t>(line_[static_cast<std::size_t>(x)]) * rows_[i].weight;
  }
}

void AreaAverage::Result(LightGrid& out) const {
  // Each cell's weights sum to width x height; white is 2^32.
  const double scale =
      1.0 / (static_cast<double>(width_) * height_ * static_cast<double>(std::uint64_t{1} << 32));
  for (int y = 0; y < kScreenHeight; ++y)
    for (int x = 0; x < kScreenWidth; ++x)
      out[y][x] =
          static_cast<double>(
              cells_[static_cast<std::size_t>(y) * kScreenWidth + static_cast<std::size_t>(x)]) *
          scale;
}

void AverageLight(const std::uint8_t* rgb, int width, int height, std::size_t strideBytes,
                  LightGrid& out) {
  AreaAverage average(width, height);
  if (rgb != nullptr)
    for (int y = 0; y < height; ++y)
      average.AddRow(y, rgb + static_cast<std::size_t>(y) * strideBytes);
  average.Result(out);
}

// ---- Tone ----------------------------------------------------------------------

namespace {

// The bars' brightness of a pixel is the sum of its red, green and blue
// bytes, so white's is 3 x 255.
constexpr double kBarsWhite = 3 * 255;

}  // namespace

void ShapeTone(const LightGrid& light, const int thresholds[4], LightGrid& out) {
  if (std::equal(thresholds, thresholds + 4, kDefaultThresholds)) {
    std::memcpy(out, light, sizeof(LightGrid));
    return;
  }
  // Knots: brightness x is shown as the faithful tone of brightness y. A bar
  // set below an earlier one closes its band, as it does for the bands.
  double xs[6], ys[6];
  xs[0] = ys[0] = 0;
  for (int k = 0; k < 4; ++k) {
    xs[k + 1] = std::max<double>(thresholds[k], xs[k]);
    ys[k + 1] = kDefaultThresholds[k];
  }
  xs[5] = std::max(kBarsWhite, xs[4] + 1);
  ys[5] = kBarsWhite;
  for (int y = 0; y < kScreenHeight; ++y)
    for (int x = 0; x < kScreenWidth; ++x) {
      const double b = LinearToSrgb(std::clamp(light[y][x], 0.0, 1.0)) * kBarsWhite;
      int k = 0;
      while (k < 4 && b >= xs[k + 1]) ++k;
      const double f = (b - xs[k]) / (xs[k + 1] - xs[k]);
      out[y][x] = SrgbToLinear((ys[k] + f * (ys[k + 1] - ys[k])) / kBarsWhite);
    }
}

// ---- Dithering -------------------------------------------------------------------

namespace {

// The blur the refinement weighs the error under: a Gaussian a touch narrower
// than the eye's (sigma one calculator pixel), cut at this radius, with the
// edge pixels repeated beyond the border. The eye's SSIM weighs a fine ripple
// above a slow drift of the mean, which the squared error under the eye's
// own blur weighs alike; the narrower blur leans the same way (measured on
// photographs against sigma 1: a higher SSIM and a lower worst |dL*|).
constexpr double kSigma = 0.95;
constexpr int kRadius = 3;
constexpr int kTaps = 2 * kRadius + 1;
// At most this many refinement passes; they stop early when a pass changes
// nothing.
constexpr int kPasses = 6;

// A value for each calculator pixel, with kPad pixels of margin around the
// screen, always indexed by screen coordinates (y, x): the margin lies at
// -kPad.. -1 and beyond the last row and column. A window row is kTaps
// values from Row(y, x) on.
template <typename T, int kPad = 0>
class ScreenGrid {
 public:
  void Fill(T value) { cells_.fill(value); }
  T& operator()(int y, int x) { return cells_[Index(y, x)]; }
  const T& operator()(int y, int x) const { return cells_[Index(y, x)]; }
  T* Row(int y, int x) { return &cells_[Index(y, x)]; }
  const T* Row(int y, int x) const { return &cells_[Index(y, x)]; }

 private:
  static constexpr int kStride = kScreenWidth + 2 * kPad;
  static std::size_t Index(int y, int x) {
    return static_cast<std::size_t>((y + kPad) * kStride + x + kPad);
  }
  std::array<T, static_cast<std::size_t>(kStride) * (kScreenHeight + 2 * kPad)> cells_;
};

// The blurred error and its weights carry a margin of kRadius, so that a
// window around any pixel lies inside them.
using PaddedGrid = ScreenGrid<double, kRadius>;

// weights[p][o]: the share pixel p + o - kRadius has in the blur at p, for
// a line of n pixels (an edge pixel takes the shares of those beyond it).
template <int n>
std::array<std::array<double, kTaps>, n> BlurWeights() {
  double g[kTaps], sum = 0;
  for (int k = 0; k < kTaps; ++k)
    sum += g[k] = std::exp(-0.5 * (k - kRadius) * (k - kRadius) / (kSigma * kSigma));
  std::array<std::array<double, kTaps>, n> w{};
  for (int p = 0; p < n; ++p)
    for (int k = 0; k < kTaps; ++k) {
      const int q = std::clamp(p + k - kRadius, 0, n - 1);
      w[static_cast<std::size_t>(p)][static_cast<std::size_t>(q - p + kRadius)] += g[k] / sum;
    }
  return w;
}

struct Blur {
  std::array<std::array<double, kTaps>, kScreenWidth> cols = BlurWeights<kScreenWidth>();
  std::array<std::array<double, kTaps>, kScreenHeight> rows = BlurWeights<kScreenHeight>();
  // What a change at pixel q does to the blur around it: [qy][a] and [qx][b]
  // are the shares of q in the blur at (qy + a - kRadius, qx + b - kRadius).
  std::array<std::array<double, kTaps>, kScreenWidth> colShare{};
  std::array<std::array<double, kTaps>, kScreenHeight> rowShare{};

  Blur() {
    for (int q = 0; q < kScreenWidth; ++q)
      for (int b = 0; b < kTaps; ++b) {
        const int p = q + b - kRadius;
        if (p >= 0 && p < kScreenWidth)
          colShare[q][b] =
              cols[static_cast<std::size_t>(p)][static_cast<std::size_t>(q - p + kRadius)];
      }
    for (int q = 0; q < kScreenHeight; ++q)
      for (int a = 0; a < kTaps; ++a) {
        const int p = q + a - kRadius;
        if (p >= 0 && p < kScreenHeight)
          rowShare[q][a] =
              rows[static_cast<std::size_t>(p)][static_cast<std::size_t>(q - p + kRadius)];
      }
  }

  // Blurs image into the screen of out (out's margin left as it is).
  void Apply(const LightGrid& image, PaddedGrid& out) const {
    double across[kScreenHeight][kScreenWidth];
    for (int y = 0; y < kScreenHeight; ++y)
      for (int x = 0; x < kScreenWidth; ++x) {
        double s = 0;
        for (int k = 0; k < kTaps; ++k) {
          const int q = x + k - kRadius;
          if (q >= 0 && q < kScreenWidth) s += cols[x][static_cast<std::size_t>(k)] * image[y][q];
        }
        across[y][x] = s;
      }
    for (int y = 0; y < kScreenHeight; ++y)
      for (int x = 0; x < kScreenWidth; ++x) {
        double s = 0;
        for (int k = 0; k < kTaps; ++k) {
          const int q = y + k - kRadius;
          if (q >= 0 && q < kScreenHeight) s += rows[y][static_cast<std::size_t>(k)] * across[q][x];
        }
        out(y, x) = s;
      }
  }
};

const Blur& EyeBlur() {
  static const Blur blur;
  return blur;
}

// The slope of CIE L* at light y: how much a small error in light shows.
double LightnessSlope(double y) {
  constexpr double kEdge = 216.0 / 24389.0;  // (6/29)^3
  constexpr double kLinear = 116.0 * 841.0 / 108.0;
  return y > kEdge ? 116.0 / 3.0 / std::cbrt(y * y) : kLinear;
}

double Lightness(double y) {
  constexpr double kEdge = 216.0 / 24389.0;
  return y > kEdge ? 116.0 * std::cbrt(y) - 16.0 : 24389.0 / 27.0 * y;
}

// The weight that makes the squared blurred error in light the squared error
// in L*: the square of L*'s secant between the target and what is shown, or
// of its slope where the two meet. targetLightness is Lightness(target).
double ErrorWeight(double target, double targetLightness, double error) {
  const double t = std::max(target, 0.0), s = std::max(target + error, 0.0);
  const double slope =
      std::abs(s - t) > 1e-6 ? (Lightness(s) - targetLightness) / (s - t) : LightnessSlope(t);
  return slope * slope;
}

int NearestLevel(double v, const std::array<double, kLevelCount>& shade) {
  int level = 0;
  while (level < kLevelCount - 1 && v < 0.5 * (shade[level] + shade[level + 1])) ++level;
  return level;
}

void Diffuse(const LightGrid& light, const std::array<double, kLevelCount>& shade,
             LevelGrid& levels) {
  // The error carried to this row and the next, with a pixel of margin each side.
  double rowsErr[2][kScreenWidth + 2] = {};
  double* cur = rowsErr[0];
  double* next = rowsErr[1];
  for (int y = 0; y < kScreenHeight; ++y) {
    const int dir = y % 2 == 0 ? 1 : -1;
    for (int i = 0; i < kScreenWidth; ++i) {
      const int x = dir > 0 ? i : kScreenWidth - 1 - i;
      const double v = light[y][x] + cur[x + 1];
      const int level = NearestLevel(v, shade);
      levels[y][x] = static_cast<std::uint8_t>(level);
      const double e = v - shade[static_cast<std::size_t>(level)];
      cur[x + 1 + dir] += e * (7.0 / 16);
      next[x + 1 - dir] += e * (3.0 / 16);
      next[x + 1] += e * (5.0 / 16);
      next[x + 1 + dir] += e * (1.0 / 16);
    }
    std::swap(cur, next);
    std::fill(next, next + kScreenWidth + 2, 0.0);
  }
}

// The pixels a refinement pass visits, in blocks of kBlock x kBlock: a change
// at a pixel can alter the choices within 2 * kRadius + 1 of it, so the
// blocks around it are visited again in the next pass.
class BlockSet {
 public:
  static constexpr int kBlock = 8;

  void Fill(bool in) { blocks_.fill(in); }
  bool Holds(int y, int x) const { return blocks_[Index(y, x)]; }
  // The last column of x's block, where a scan past a block left out resumes.
  static int BlockEnd(int x) { return (x / kBlock + 1) * kBlock - 1; }

  // Adds the blocks within the reach of a change at (y, x).
  void AddAround(int y, int x) {
    constexpr int kReach = 2 * kRadius + 1;
    for (int by = std::max(0, y - kReach) / kBlock;
         by <= std::min(kScreenHeight - 1, y + kReach) / kBlock; ++by)
      for (int bx = std::max(0, x - kReach) / kBlock;
           bx <= std::min(kScreenWidth - 1, x + kReach) / kBlock; ++bx)
        blocks_[Index(by * kBlock, bx * kBlock)] = true;
  }

  // Calls visit(top, left) with the first pixel of each block held.
  template <typename Visit>
  void ForEach(Visit visit) const {
    for (int top = 0; top < kScreenHeight; top += kBlock)
      for (int left = 0; left < kScreenWidth; left += kBlock)
        if (Holds(top, left)) visit(top, left);
  }

 private:
  static constexpr int kAcross = kScreenWidth / kBlock, kDown = kScreenHeight / kBlock;
  static std::size_t Index(int y, int x) {
    return static_cast<std::size_t>(y / kBlock * kAcross + x / kBlock);
  }
  std::array<bool, kAcross * kDown> blocks_;
};

// The error the eye sees: the blurred error of what is shown against the
// light, weighted so that its square is the error in L*. For a change of d
// at a pixel q it gives the two terms of the change in the weighted squared
// error, 2dA + d^2 B: A = Correlate(q), B = Cost(q).
class EyeError {
 public:
  EyeError(const Blur& blur, const LightGrid& light, const std::array<double, kLevelCount>& shade,
           const LevelGrid& levels)
      : blur_(blur) {
    target_.Fill(0.0);
    error_.Fill(0.0);
    weight_.Fill(0.0);
    blur_.Apply(light, target_);
    for (int y = -kRadius; y < kScreenHeight + kRadius; ++y)
      for (int x = -kRadius; x < kScreenWidth + kRadius; ++x)
        targetLightness_(y, x) = Lightness(std::max(target_(y, x), 0.0));
    LightGrid shown;
    for (int y = 0; y < kScreenHeight; ++y)
      for (int x = 0; x < kScreenWidth; ++x) shown[y][x] = shade[levels[y][x]];
    blur_.Apply(shown, error_);
    for (int y = 0; y < kScreenHeight; ++y)
      for (int x = 0; x < kScreenWidth; ++x) error_(y, x) -= target_(y, x);
  }

  // The weights follow what is shown, so that each pass lowers the error in
  // L*: weighs again what the choices at the blocks' pixels read, and what a
  // change there costs. Every correlation is then to be worked out again.
  void Reweigh(const BlockSet& blocks) {
    ScreenGrid<bool> needed;  // the pixels under the blurs of the blocks' pixels
    needed.Fill(false);
    blocks.ForEach([&needed](int top, int left) {
      for (int y = std::max(0, top - kRadius);
           y < std::min(kScreenHeight, top + BlockSet::kBlock + kRadius); ++y)
        for (int x = std::max(0, left - kRadius);
             x < std::min(kScreenWidth, left + BlockSet::kBlock + kRadius); ++x)
          needed(y, x) = true;
    });
    for (int y = 0; y < kScreenHeight; ++y)
      for (int x = 0; x < kScreenWidth; ++x)
        if (needed(y, x))
          weight_(y, x) = ErrorWeight(target_(y, x), targetLightness_(y, x), error_(y, x));
    for (int qy = 0; qy < kScreenHeight; ++qy)
      for (int qx = 0; qx < kScreenWidth; ++qx)
        if (blocks.Holds(qy, qx)) cost_(qy, qx) = WeightedBlurSquare(qy, qx);
    known_.Fill(false);
  }

  // A: the weighted error under the blur of pixel q, kept until the error or
  // the weights near q change.
  double Correlate(int qy, int qx) {
    if (!known_(qy, qx)) {
      correlation_(qy, qx) = Correlation(qy, qx);
      known_(qy, qx) = true;
    }
    return correlation_(qy, qx);
  }

  // B: the weighted square of the blur of a unit change at q.
  double Cost(int qy, int qx) const { return cost_(qy, qx); }

  // What is shown at q changes by d: the blurred error around it follows.
  void Change(int qy, int qx, double d) {
    const auto& ry = blur_.rowShare[static_cast<std::size_t>(qy)];
    const auto& cx = blur_.colShare[static_cast<std::size_t>(qx)];
    for (int i = 0; i < kTaps; ++i) {
      double* e = error_.Row(qy + i - kRadius, qx - kRadius);
      const double dy = d * ry[static_cast<std::size_t>(i)];
      for (int j = 0; j < kTaps; ++j) e[j] += dy * cx[static_cast<std::size_t>(j)];
    }
    // The correlations whose blur reaches the changed error.
    for (int y = std::max(0, qy - 2 * kRadius); y <= std::min(kScreenHeight - 1, qy + 2 * kRadius);
         ++y)
      for (int x = std::max(0, qx - 2 * kRadius); x <= std::min(kScreenWidth - 1, qx + 2 * kRadius);
           ++x)
        known_(y, x) = false;
  }

 private:
  double WeightedBlurSquare(int qy, int qx) const {
    const auto& ry = blur_.rowShare[static_cast<std::size_t>(qy)];
    const auto& cx = blur_.colShare[static_cast<std::size_t>(qx)];
    double b = 0;
    for (int i = 0; i < kTaps; ++i) {
      const double* w = weight_.Row(qy + i - kRadius, qx - kRadius);
      double rb = 0;
      for (int j = 0; j < kTaps; ++j) rb += w[j] * cx[j] * cx[j];
      b += ry[static_cast<std::size_t>(i)] * ry[static_cast<std::size_t>(i)] * rb;
    }
    return b;
  }

  double Correlation(int qy, int qx) const {
    const auto& ry = blur_.rowShare[static_cast<std::size_t>(qy)];
    const auto& cx = blur_.colShare[static_cast<std::size_t>(qx)];
    double a = 0;
    for (int i = 0; i < kTaps; ++i) {
      const double* e = error_.Row(qy + i - kRadius, qx - kRadius);
      const double* w = weight_.Row(qy + i - kRadius, qx - kRadius);
      double ra = 0;
      for (int j = 0; j < kTaps; ++j) ra += w[j] * e[j] * cx[static_cast<std::size_t>(j)];
      a += ry[static_cast<std::size_t>(i)] * ra;
    }
    return a;
  }

  const Blur& blur_;
  PaddedGrid target_, targetLightness_, error_, weight_;
  ScreenGrid<double> cost_, correlation_;
  ScreenGrid<bool> known_;
};

// How much the blurs of two neighbours overlap, against the blur of one:
// the kernel's autocorrelation at their distance.
double Nearness(int dy, int dx) {
  // The kernel is separable, so is its autocorrelation: one line's, at
  // distances 0 .. 2 * kRadius, against distance 0.
  static const std::array<double, kTaps> byDistance = [] {
    std::array<double, kTaps> g{}, near{};
    for (int k = 0; k < kTaps; ++k)
      g[static_cast<std::size_t>(k)] =
          std::exp(-0.5 * (k - kRadius) * (k - kRadius) / (kSigma * kSigma));
    for (int d = 0; d < kTaps; ++d)
      for (int k = 0; k + d < kTaps; ++k)
        near[static_cast<std::size_t>(d)] +=
            g[static_cast<std::size_t>(k)] * g[static_cast<std::size_t>(k + d)];
    const double zero = near[0];
    for (double& v : near) v /= zero;
    return near;
  }();
  return byDistance[static_cast<std::size_t>(std::abs(dy))] *
         byDistance[static_cast<std::size_t>(std::abs(dx))];
}

// A change that lowers the error the eye sees: pixel (y, x) takes `level`;
// with a partner it is a swap, the partner taking the pixel's level.
struct Move {
  int y, x, level;
  bool swap = false;
  int partnerY = 0, partnerX = 0;
};

// The refinement: passes over the levels that change single pixels by one
// level, or swap two neighbours (as direct binary search does), wherever
// that lowers the error the eye sees.
class Refiner {
 public:
  Refiner(const LightGrid& light, const std::array<double, kLevelCount>& shade, LevelGrid& levels)
      : shade_(shade), levels_(levels), error_(EyeBlur(), light, shade, levels) {
    active_.Fill(true);
  }

  // One pass over the blocks that changed nearby in the last pass (all of
  // them at first), making at each pixel the best move, if any. Returns the
  // number of moves made.
  int Pass() {
    error_.Reweigh(active_);
    next_.Fill(false);
    int moves = 0;
    for (int y = 0; y < kScreenHeight; ++y)
      for (int x = 0; x < kScreenWidth; ++x) {
        if (!active_.Holds(y, x)) {
          x = BlockSet::BlockEnd(x);
          continue;
        }
        if (const std::optional<Move> move = BestMove(y, x)) {
          Make(*move);
          ++moves;
        }
      }
    active_ = next_;
    return moves;
  }

 private:
  double Shade(int level) const { return shade_[static_cast<std::size_t>(level)]; }

  // The search: the move at (y, x) that lowers the error most, of a change
  // by one level and a swap with a neighbour after it (those before had
  // their turn); none when nothing lowers it.
  std::optional<Move> BestMove(int y, int x) {
    const int level = levels_[y][x];
    const double a = error_.Correlate(y, x), b = error_.Cost(y, x);
    double bestGain = 0;
    std::optional<Move> best;
    for (int candidate : {level - 1, level + 1}) {
      if (candidate < 0 || candidate >= kLevelCount) continue;
      const double d = Shade(candidate) - Shade(level);
      const double gain = 2 * d * a + d * d * b;
      if (gain < bestGain) {
        bestGain = gain;
        best = Move{y, x, candidate};
      }
    }
    static constexpr int kAfter[4][2] = {{0, 1}, {1, -1}, {1, 0}, {1, 1}};
    for (const auto& n : kAfter) {
      const int ry = y + n[0], rx = x + n[1];
      if (ry >= kScreenHeight || rx < 0 || rx >= kScreenWidth) continue;
      const int other = levels_[ry][rx];
      if (other == level) continue;
      const double d = Shade(other) - Shade(level);
      const double gain = 2 * d * (a - error_.Correlate(ry, rx)) +
                          d * d * (b + error_.Cost(ry, rx)) * (1 - Nearness(n[0], n[1]));
      if (gain < bestGain) {
        bestGain = gain;
        best = Move{y, x, other, true, ry, rx};
      }
    }
    return best;
  }

  // The move: the levels change, the error the eye sees follows, and the
  // blocks around are visited again in the next pass.
  void Make(const Move& move) {
    const int level = levels_[move.y][move.x];
    const double d = Shade(move.level) - Shade(level);
    error_.Change(move.y, move.x, d);
    levels_[move.y][move.x] = static_cast<std::uint8_t>(move.level);
    if (move.swap) {
      error_.Change(move.partnerY, move.partnerX, -d);
      levels_[move.partnerY][move.partnerX] = static_cast<std::uint8_t>(level);
      next_.AddAround(move.partnerY, move.partnerX);
    }
    next_.AddAround(move.y, move.x);
  }

  const std::array<double, kLevelCount>& shade_;
  LevelGrid& levels_;
  EyeError error_;
  BlockSet active_, next_;
};

void Refine(const LightGrid& light, const std::array<double, kLevelCount>& shade,
            LevelGrid& levels) {
  auto refiner = std::make_unique<Refiner>(light, shade, levels);  // too large for the stack
  for (int pass = 0; pass < kPasses && refiner->Pass() > 0; ++pass) {
  }
}

}  // namespace

void DitherLevels(const LightGrid& light, LevelGrid& levels, Dithering dithering) {
  const auto& shade = Shades();
  Diffuse(light, shade, levels);
  if (dithering == Dithering::Refined) Refine(light, shade, levels);
}

Status GradeDithered(const LightGrid& light, const int thresholds[4], LevelGrid& levels,
                     Dithering dithering) {
  if (Status valid = CheckThresholds(thresholds); !valid) return valid;
  LightGrid toned;
  ShapeTone(light, thresholds, toned);
  DitherLevels(toned, levels, dithering);
  return {};
}

}  // namespace calcfile
