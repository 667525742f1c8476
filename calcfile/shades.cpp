// Levels painted as the preview's greys, for every front end's preview.
#include "calcfile/calcfile.h"

namespace calcfile {

std::vector<std::uint8_t> PaintLevels(const LevelGrid& levels, int scale,
                                      const std::uint8_t (&palette)[kLevelCount]) {
  const int width = kScreenWidth * scale, height = kScreenHeight * scale;
  std::vector<std::uint8_t> greys(static_cast<std::size_t>(width) * height);
  for (int y = 0; y < height; ++y)
    for (int x = 0; x < width; ++x)
      greys[static_cast<std::size_t>(y) * width + x] = palette[levels[y / scale][x / scale]];
  return greys;
}

}  // namespace calcfile
