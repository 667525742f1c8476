// Where the core reads a picture from: the rows of one region, asked for as
// the grading needs them. A picture in memory gives them at once; a file
// reader can read just the rows asked for.
#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>

#include "calcfile/result.h"

namespace calcfile {

// Pixels in memory, rows strideBytes apart, R first in each pixel: 3 bytes a
// pixel (RGB), or 4 (RGBA, as a browser's canvas gives them; the fourth byte
// is not read).
struct RgbPixels {
  const std::uint8_t* data = nullptr;
  int width = 0;
  int height = 0;
  std::size_t strideBytes = 0;
  int bytesPerPixel = 3;
};

// The part of a picture to use, in picture pixels.
struct Region {
  int x = 0, y = 0, width = 0, height = 0;
};

// True when the region is not empty and lies inside the picture.
bool RegionInside(const RgbPixels& picture, const Region& region);

// The rows of a region of a picture, width x height pixels.
class PictureSource {
 public:
  virtual ~PictureSource() = default;
  virtual int Width() const = 0;
  virtual int Height() const = 0;
  // Reads count rows from row first (0 the region's top), each Width() pixels
  // of 3 bytes, R first, one after another into rgb. Rows outside the region,
  // or a picture that cannot give them, fail with the reason.
  virtual Status ReadRows(int first, int count, std::uint8_t* rgb) = 0;
  // Reads the pixels of row y at count columns (each inside the region) into
  // rgb, 3 bytes each: what the stretch samples. By default the whole row is
  // read and the columns picked; a source that can read fewer pixels does.
  virtual Status ReadColumns(int y, const int* columns, int count, std::uint8_t* rgb);
  // The region's own pixels where they lie in memory (data at its top left,
  // width x height of the region), so that the sampling reads them where
  // they are instead of copying each row; none when rows must be read.
  virtual std::optional<RgbPixels> InMemory() const { return std::nullopt; }
};

// A region of pixels in memory. The pixels must outlive the source.
class PixelsSource final : public PictureSource {
 public:
  PixelsSource(const RgbPixels& picture, const Region& region)
      : picture_(picture), region_(region) {}
  int Width() const override { return region_.width; }
  int Height() const override { return region_.height; }
  // Fails when the region does not lie inside the picture.
  Status ReadRows(int first, int count, std::uint8_t* rgb) override;
  // The region itself, when it lies inside the picture and its pixels are
  // of 3 or 4 bytes.
  std::optional<RgbPixels> InMemory() const override;

 private:
  RgbPixels picture_;
  Region region_;
};

}  // namespace calcfile
