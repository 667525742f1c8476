// A region of pixels in memory as a picture source.
#include "calcfile/picture_source.h"

#include <cstring>
#include <vector>

namespace calcfile {

bool RegionInside(const RgbPixels& picture, const Region& region) {
  return picture.data != nullptr && region.x >= 0 && region.y >= 0 && region.width > 0 &&
         region.height > 0 && region.width <= picture.width - region.x &&
         region.height <= picture.height - region.y;
}

Status PictureSource::ReadColumns(int y, const int* columns, int count, std::uint8_t* rgb) {
  const int width = Width();
  std::vector<std::uint8_t> row(3 * static_cast<std::size_t>(width > 0 ? width : 0));
  if (Status read = ReadRows(y, 1, row.data()); !read) return read;
  for (int i = 0; i < count; ++i) {
    if (columns[i] < 0 || columns[i] >= width)
      return Fail("the columns asked for lie outside the region");
    std::memcpy(rgb + 3 * static_cast<std::size_t>(i),
                row.data() + 3 * static_cast<std::size_t>(columns[i]), 3);
  }
  return {};
}

std::optional<RgbPixels> PixelsSource::InMemory() const {
  if (!RegionInside(picture_, region_)) return std::nullopt;
  if (picture_.bytesPerPixel != 3 && picture_.bytesPerPixel != 4) return std::nullopt;
  const std::uint8_t* topLeft = picture_.data +
                                static_cast<std::size_t>(region_.y) * picture_.strideBytes +
                                static_cast<std::size_t>(picture_.bytesPerPixel) * region_.x;
  return RgbPixels{topLeft, region_.width, region_.height, picture_.strideBytes,
                   picture_.bytesPerPixel};
}

Status PixelsSource::ReadRows(int first, int count, std::uint8_t* rgb) {
  if (!RegionInside(picture_, region_)) return Fail("the region does not lie inside the picture");
  if (picture_.bytesPerPixel != 3 && picture_.bytesPerPixel != 4)
    return Fail("pixels of 3 or 4 bytes are read, not " + std::to_string(picture_.bytesPerPixel));
  if (first < 0 || count < 0 || count > region_.height - first)
    return Fail("the rows asked for lie outside the region");
  const auto pixelBytes = static_cast<std::size_t>(picture_.bytesPerPixel);
  const auto width = static_cast<std::size_t>(region_.width);
  for (int row = 0; row < count; ++row) {
    const std::uint8_t* from =
        picture_.data + static_cast<std::size_t>(region_.y + first + row) * picture_.strideBytes +
        pixelBytes * static_cast<std::size_t>(region_.x);
    std::uint8_t* to = rgb + 3 * width * static_cast<std::size_t>(row);
    if (pixelBytes == 3) {
      std::memcpy(to, from, 3 * width);
      continue;
    }
    for (std::size_t x = 0; x < width; ++x, from += pixelBytes, to += 3) {
      to[0] = from[0];
      to[1] = from[1];
      to[2] = from[2];
    }
  }
  return {};
}

}  // namespace calcfile
