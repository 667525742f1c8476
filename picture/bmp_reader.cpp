// The small BMP reader: a header check that accepts only layouts decoded here
// exactly as Qt's reader decodes them, and a sampler that reads just the
// stored bytes of the rows and columns the capture takes.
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

bool SampleBmpCapture(const ByteSource& source, const BmpLayout& layout, int x, int y, int w, int h,
                      calcfile::RgbCapture& out) {
  // The stored bytes that hold the region's columns, and each sampled
  // column's place in them.
  std::size_t first = 0, end = 0;
  if (!RegionRowBytes(layout, x, y, w, h, first, end)) return false;
  const int bits = layout.bitCount;
  int columns[calcfile::kCaptureWidth];
  for (int cx = 0; cx < calcfile::kCaptureWidth; ++cx)
    columns[cx] = x + calcfile::CaptureSourceColumn(cx, w);

  std::vector<std::uint8_t> row(end - first);
  int loadedRow = -1;
  for (int cy = 0; cy < calcfile::kCaptureHeight; ++cy) {
    const int sourceRow = y + calcfile::CaptureSourceRow(cy, h);
    if (sourceRow != loadedRow) {
      const int storedRow = layout.topDown ? sourceRow : layout.height - 1 - sourceRow;
      const std::uint64_t offset =
          layout.pixelOffset + std::uint64_t(storedRow) * layout.stride + first;
      if (!source.ReadAt(offset, row.data(), row.size())) return false;
      loadedRow = sourceRow;
    }
    for (int cx = 0; cx < calcfile::kCaptureWidth; ++cx) {
      const std::size_t bit = std::size_t(columns[cx]) * bits - first * 8;
      const std::uint8_t* p = row.data() + bit / 8;
      std::uint8_t* px = out[cy][cx];
      if (bits >= 24) {
        px[0] = p[2];
        px[1] = p[1];
        px[2] = p[0];
        continue;
      }
      // A palette index, high bits first within a byte.
      const int index = (*p >> (8 - bits - bit % 8)) & ((1 << bits) - 1);
      if (index >= layout.colorCount) return false;
      px[0] = layout.palette[index][0];
      px[1] = layout.palette[index][1];
      px[2] = layout.palette[index][2];
    }
  }
  return true;
}

bool AverageBmpLight(const ByteSource& source, const BmpLayout& layout, int x, int y, int w, int h,
                     calcfile::AreaAverage& average) {
  std::size_t first = 0, end = 0;
  if (!RegionRowBytes(layout, x, y, w, h, first, end)) return false;
  const int bits = layout.bitCount;
  const std::size_t length = end - first;
  // Stored rows lie layout.stride apart; a block of them is read at once,
  // in the order they are stored. The sums do not depend on the order.
  constexpr std::size_t kBlockBytes = std::size_t{1} << 18;
  const int blockRows = int(std::max<std::size_t>(1, kBlockBytes / layout.stride));
  std::vector<std::uint8_t> block(std::size_t(blockRows) * layout.stride);
  std::vector<std::uint8_t> rgb(3 * std::size_t(w));
  for (int start = 0; start < h; start += blockRows) {
    const int count = std::min(blockRows, h - start);
    // The stored rows of region rows start .. start + count - 1.
    const int firstStored = layout.topDown ? y + start : layout.height - y - start - count;
    const std::uint64_t offset =
        layout.pixelOffset + std::uint64_t(firstStored) * layout.stride + first;
    if (!source.ReadAt(offset, block.data(), std::size_t(count - 1) * layout.stride + length))
      return false;
    for (int i = 0; i < count; ++i) {
      const int row = layout.topDown ? start + i : start + count - 1 - i;
      const std::uint8_t* stored = block.data() + std::size_t(i) * layout.stride;
      for (int cx = 0; cx < w; ++cx) {
        std::uint8_t* px = &rgb[3 * std::size_t(cx)];
        if (bits >= 24) {
          const std::uint8_t* p = stored + std::size_t(cx) * (bits / 8);
          px[0] = p[2];
          px[1] = p[1];
          px[2] = p[0];
          continue;
        }
        const std::size_t bit = std::size_t(x + cx) * bits - first * 8;
        const int index = (stored[bit / 8] >> (8 - bits - bit % 8)) & ((1 << bits) - 1);
        if (index >= layout.colorCount) return false;
        px[0] = layout.palette[index][0];
        px[1] = layout.palette[index][1];
        px[2] = layout.palette[index][2];
      }
      average.AddRow(row, rgb.data());
    }
  }
  return true;
}

}  // namespace picture
