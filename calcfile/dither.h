// The dithered grading: the picture as light, the screen's five shades as
// light, and error diffusion with a refinement that lowers the error the eye
// sees (the screen blurred by a Gaussian of about one calculator pixel).
#pragma once

#include <cstddef>
#include <cstdint>
#include <vector>

#include "calcfile/calcfile.h"

namespace calcfile {

// Linear light of each calculator pixel, 0 (black) .. 1 (white), [y][x].
using LightGrid = double[kScreenHeight][kScreenWidth];

// ---- The screen model --------------------------------------------------------

// The sRGB transfer function and its inverse, on 0..1.
double SrgbToLinear(double encoded);
double LinearToSrgb(double linear);

// The light a pixel shows for the fraction of time it is dark (0..1): the
// preview greys of kGreyPalette as linear light, the lightest taken as 1,
// linear in between. The one model of the screen: the preview, the grading
// and the benchmarks all read it.
double ShadeLight(double darkFraction);
// ShadeLight(level / 4) for the five levels.
double LevelLight(int level);

// ---- The picture as light ----------------------------------------------------

// The exact area average of Rec. 709 luminance, in linear light, over each
// calculator pixel's share of a width x height region, fed row by row. A
// source pixel that lies partly inside a cell counts by the fraction it
// covers. Sums are kept in integers, so the result does not depend on the
// order the rows come in.
class AreaAverage {
 public:
  AreaAverage(int width, int height);
  // Row y of the region (0 top), width pixels of 3 bytes (RGB) or 4 (RGBA,
  // the fourth not read), R first. Each row is added once.
  void AddRow(int y, const std::uint8_t* rgb, int bytesPerPixel = 3);
  void Result(LightGrid& out) const;

 private:
  struct Span {
    int source, cell;
    std::uint32_t weight;  // the overlap, in 1/96 (columns) or 1/64 (rows) of a source pixel
  };
  // A cell's columns: the source pixels wholly inside it, [wholeBegin,
  // wholeEnd), and at most one cut by each of its edges, with its overlap
  // (weight 0 when there is none).
  struct CellColumns {
    int wholeBegin = 0, wholeEnd = 0;
    int edgeSource[2] = {0, 0};
    std::uint32_t edgeWeight[2] = {0, 0};
  };
  static std::vector<CellColumns> PlanColumns(const std::vector<Span>& spans);
  template <int kPixelBytes>
  void BinRow(const std::uint8_t* pixels);
  template <typename Light>
  void BinNarrowRow(const Light& light);

  int width_, height_;
  std::vector<Span> rows_;
  std::vector<CellColumns> columns_;
  std::vector<std::size_t> firstRowSpan_;  // per source row, its first span in rows_
  std::vector<std::int64_t> line_;         // one row binned into cells
  std::vector<std::uint64_t> cells_;       // 64 x 96 sums
};

// The area average of a whole width x height RGB picture, rows strideBytes apart.
void AverageLight(const std::uint8_t* rgb, int width, int height, std::size_t strideBytes,
                  LightGrid& out);

// ---- Tone and dithering --------------------------------------------------------

// The four bars shape the tone around the faithful one. Brightness is the
// light sRGB-encoded on the bars' scale (0..765); the bars' positions T1..T4
// move the points where the bands of their levels end by default (150, 300,
// 450, 600), so raising a bar darkens the tones around it as it widens its
// band. The default thresholds leave the light exactly as it is.
void ShapeTone(const LightGrid& light, const int thresholds[4], LightGrid& out);

// Levels whose shades, as the eye blurs them, come closest to the light:
// serpentine error diffusion over the five shades in linear light, then
// passes that change single pixels by one level where that lowers the
// blurred error, weighted by how visible it is (the slope of L*).
// Deterministic: no seed. A draft is the error diffusion alone, without the
// passes: a quick first look while a bar is dragged.
enum class Dithering { Refined, Draft };
void DitherLevels(const LightGrid& light, LevelGrid& levels,
                  Dithering dithering = Dithering::Refined);

// The whole dithered grading of light averaged from a region: the tone of
// the bars, then the dithering. Thresholds outside 0..767 are refused, and
// levels stay unchanged.
Status GradeDithered(const LightGrid& light, const int thresholds[4], LevelGrid& levels,
                     Dithering dithering = Dithering::Refined);

}  // namespace calcfile
