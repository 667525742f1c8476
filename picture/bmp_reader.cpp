// The small BMP reader: a header check that accepts only layouts decoded here
// exactly as Qt's reader decodes them, and a picture source that reads just
// the stored bytes of the rows asked for, and of them the region's columns.
#include "bmp_reader.h"

#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <vector>

#include "picture_limits.h"

namespace picture {

bool MemorySource::ReadAt(std::uint64_t offset, void* out, std::size_t n) const {
  if (offset > size_ || n > size_ - offset) return false;
  if (n > 0) std::memcpy(out, data_ + offset, n);
  return true;
}

bool FileSource::ReadAt(std::uint64_t offset, void* out, std::size_t n) const {
  if (offset > size_ || n > size_ - offset) return false;
  auto* dst = static_cast<std::uint8_t*>(out);
  while (n > 0) {
    const ssize_t got = ::pread(fd_, dst, n, static_cast<off_t>(offset));
    if (got < 0 && errno == EINTR) continue;
    if (got <= 0) return false;
    dst += got;
    offset += static_cast<std::uint64_t>(got);
    n -= static_cast<std::size_t>(got);
  }
  return true;
}

namespace {

constexpr std::size_t kFileHeaderSize = 14;
constexpr std::uint32_t kInfoHeader = 40, kInfoHeaderV4 = 108, kInfoHeaderV5 = 124;
constexpr std::size_t kPaletteEntrySize = 4;  // blue, green, red, unused

std::uint32_t ReadU32(const std::uint8_t* p) {
  return std::uint32_t(p[0]) | std::uint32_t(p[1]) << 8 | std::uint32_t(p[2]) << 16 |
         std::uint32_t(p[3]) << 24;
}
std::uint16_t ReadU16(const std::uint8_t* p) {
  return static_cast<std::uint16_t>(p[0] | p[1] << 8);
}

// The stored bytes of a row that hold columns x .. x + w - 1, [first, end),
// for a region inside the picture; false for one that is not.
bool RegionRowBytes(const BmpLayout& layout, int x, int y, int w, int h, std::size_t& first,
                    std::size_t& end) {
  if (x < 0 || y < 0 || w < 1 || h < 1 || std::int64_t(x) + w > layout.width ||
      std::int64_t(y) + h > layout.height)
    return false;
  first = std::size_t(x) * layout.bitCount / 8;
  end = (std::size_t(x + w) * layout.bitCount + 7) / 8;
  return true;
}

}  // namespace

bool ReadBmpLayout(const ByteSource& source, BmpLayout& layout) {
  std::uint8_t head[kFileHeaderSize + kInfoHeaderV5];
  if (!source.ReadAt(0, head, kFileHeaderSize + 4)) return false;
  if (head[0] != 'B' || head[1] != 'M') return false;
  const std::uint32_t infoSize = ReadU32(head + kFileHeaderSize);
  if (infoSize != kInfoHeader && infoSize != kInfoHeaderV4 && infoSize != kInfoHeaderV5)
    return false;
  if (!source.ReadAt(0, head, kFileHeaderSize + infoSize)) return false;
  const std::uint8_t* info = head + kFileHeaderSize;

  const std::int64_t width = std::int32_t(ReadU32(info + 4));
  const std::int64_t height = std::int32_t(ReadU32(info + 8));
  const int planes = ReadU16(info + 12);
  const int bitCount = ReadU16(info + 14);
  const std::uint32_t compression = ReadU32(info + 16);
  const std::uint32_t colorsUsed = ReadU32(info + 32);
  if (planes != 1 || compression != 0) return false;
  // 32-bit pixels with a v4 or v5 header may carry alpha; the full reader
  // decides what that means.
  const bool paletted = bitCount == 1 || bitCount == 4 || bitCount == 8;
  if (!paletted && bitCount != 24 && !(bitCount == 32 && infoSize == kInfoHeader)) return false;
  // The v5 header's reserved field must be zero.
  if (infoSize == kInfoHeaderV5 && ReadU32(info + 120) != 0) return false;

  const std::int64_t rows = height < 0 ? -height : height;
  if (width <= 0 || rows == 0 || !DecodeSizeIsSane(width, rows)) return false;

  std::uint64_t headerEnd = kFileHeaderSize + infoSize;
  int colorCount = 0;
  if (paletted) {
    const std::uint32_t most = 1u << bitCount;
    if (colorsUsed > most) return false;
    colorCount = colorsUsed != 0 ? int(colorsUsed) : int(most);
    std::uint8_t entries[256 * kPaletteEntrySize];
    const std::size_t paletteSize = std::size_t(colorCount) * kPaletteEntrySize;
    if (!source.ReadAt(headerEnd, entries, paletteSize)) return false;
    for (int i = 0; i < colorCount; ++i) {
      const std::uint8_t* e = entries + std::size_t(i) * kPaletteEntrySize;
      layout.palette[i][0] = e[2];
      layout.palette[i][1] = e[1];
      layout.palette[i][2] = e[0];
    }
    headerEnd += paletteSize;
  }

  // The pixels must start after everything the header holds and be there in
  // full, every row padded to four bytes.
  const std::uint64_t pixelOffset = ReadU32(head + 10);
  const std::uint64_t stride = (std::uint64_t(width) * std::uint64_t(bitCount) + 31) / 32 * 4;
  if (pixelOffset < headerEnd || pixelOffset > source.Size() ||
      stride * std::uint64_t(rows) > source.Size() - pixelOffset)
    return false;

  layout.width = int(width);
  layout.height = int(rows);
  layout.bitCount = bitCount;
  layout.topDown = height < 0;
  layout.pixelOffset = pixelOffset;
  layout.stride = std::size_t(stride);
  layout.colorCount = colorCount;
  return true;
}

calcfile::Status BmpRegionSource::ReadStored(int first, int count) {
  std::size_t begin = 0, end = 0;
  if (!RegionRowBytes(layout_, region_.x, region_.y, region_.width, region_.height, begin, end))
    return calcfile::Fail("the region does not lie inside the picture");
  if (first < 0 || count < 1 || count > region_.height - first)
    return calcfile::Fail("the rows asked for lie outside the region");
  // Region rows first .. first + count - 1 are stored one after another,
  // top down or bottom up; one read takes them all.
  const int top = region_.y + first, bottom = top + count - 1;
  const int firstStored = layout_.topDown ? top : layout_.height - 1 - bottom;
  stored_.resize(std::size_t(count - 1) * layout_.stride + (end - begin));
  const std::uint64_t offset =
      layout_.pixelOffset + std::uint64_t(firstStored) * layout_.stride + begin;
  if (!source_.ReadAt(offset, stored_.data(), stored_.size()))
    return calcfile::Fail("the picture's pixels cannot be read");
  return {};
}

calcfile::Status BmpRegionSource::ReadRows(int first, int count, std::uint8_t* rgb) {
  if (calcfile::Status read = ReadStored(first, count); !read) return read;
  const std::size_t pixelBytes = std::size_t(layout_.bitCount / 8);
  for (int i = 0; i < count; ++i) {
    const int storedIndex = layout_.topDown ? i : count - 1 - i;
    const std::uint8_t* stored = stored_.data() + std::size_t(storedIndex) * layout_.stride;
    if (layout_.bitCount >= 24) {  // the common case, without a branch per pixel
      for (int x = 0; x < region_.width; ++x, stored += pixelBytes, rgb += 3) {
        rgb[0] = stored[2];
        rgb[1] = stored[1];
        rgb[2] = stored[0];
      }
      continue;
    }
    for (int x = 0; x < region_.width; ++x, rgb += 3)
      if (!DecodePixel(stored, x, rgb))
        return calcfile::Fail("a pixel names a colour beyond the palette");
  }
  return {};
}

calcfile::Status BmpRegionSource::ReadColumns(int y, const int* columns, int count,
                                              std::uint8_t* rgb) {
  if (calcfile::Status read = ReadStored(y, 1); !read) return read;
  for (int i = 0; i < count; ++i)
    if (columns[i] < 0 || columns[i] >= region_.width)
      return calcfile::Fail("the columns asked for lie outside the region");
  if (layout_.bitCount >= 24) {  // the common case, without a branch per pixel
    const std::size_t pixelBytes = std::size_t(layout_.bitCount / 8);
    for (int i = 0; i < count; ++i, rgb += 3) {
      const std::uint8_t* p = stored_.data() + std::size_t(columns[i]) * pixelBytes;
      rgb[0] = p[2];
      rgb[1] = p[1];
      rgb[2] = p[0];
    }
    return {};
  }
  for (int i = 0; i < count; ++i, rgb += 3)
    if (!DecodePixel(stored_.data(), columns[i], rgb))
      return calcfile::Fail("a pixel names a colour beyond the palette");
  return {};
}

bool BmpRegionSource::DecodePixel(const std::uint8_t* stored, int column, std::uint8_t* rgb) const {
  // stored begins at the byte that holds the region's first column.
  const int bits = layout_.bitCount;
  if (bits >= 24) {
    const std::uint8_t* p = stored + std::size_t(column) * std::size_t(bits / 8);
    rgb[0] = p[2];
    rgb[1] = p[1];
    rgb[2] = p[0];
    return true;
  }
  // A palette index, high bits first within a byte.
  const std::size_t bit = std::size_t(region_.x) * bits % 8 + std::size_t(column) * bits;
  const int index = (stored[bit / 8] >> (8 - bits - bit % 8)) & ((1 << bits) - 1);
  if (index >= layout_.colorCount) return false;
  std::memcpy(rgb, layout_.palette[index], 3);
  return true;
}

}  // namespace picture
