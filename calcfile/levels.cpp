// From a picture region to 96x64 grey levels: the nearest-neighbour stretch
// to 192x128 and the reduction of 2x2 blocks against four thresholds.
#include <cstdint>

#include "calcfile/calcfile.h"

namespace calcfile {

void StretchToCapture(const std::uint8_t* rgb, int width, int height, std::size_t strideBytes,
                      RgbCapture& out) {
  if (rgb == nullptr || width <= 0 || height <= 0) {
    // Nothing to sample: an unreadable pixel counts as white.
    for (auto& row : out)
      for (auto& px : row) px[0] = px[1] = px[2] = 255;
    return;
  }
  for (int y = 0; y < kCaptureHeight; ++y) {
    const std::uint8_t* srcRow =
        rgb + static_cast<std::size_t>(CaptureSourceRow(y, height)) * strideBytes;
    for (int x = 0; x < kCaptureWidth; ++x) {
      const int sx = CaptureSourceColumn(x, width);
      const std::uint8_t* px = srcRow + 3 * static_cast<std::size_t>(sx);
      out[y][x][0] = px[0];
      out[y][x][1] = px[1];
      out[y][x][2] = px[2];
    }
  }
}

Status ComputeLevels(const RgbCapture& rgb, const int thresholds[4], LevelGrid& levels) {
  if (Status valid = CheckThresholds(thresholds); !valid) return valid;
  for (int y = 0; y < kScreenHeight; ++y) {
    for (int x = 0; x < kScreenWidth; ++x) {
      int sum = 0;
      for (int dy = 0; dy < 2; ++dy)
        for (int dx = 0; dx < 2; ++dx)
          for (int c = 0; c < 3; ++c) sum += rgb[2 * y + dy][2 * x + dx][c];
      const int brightness = sum / 4;
      // The first threshold the brightness lies below decides; a value equal
      // to a threshold falls to the lighter side.
      std::uint8_t level = 0;
      for (int t = 0; t < 4; ++t) {
        if (brightness < thresholds[t]) {
          level = static_cast<std::uint8_t>(4 - t);
          break;
        }
      }
      levels[y][x] = level;
    }
  }
  return {};
}

}  // namespace calcfile
