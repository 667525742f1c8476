// A small reader for plain uncompressed BMP files that reads only the rows a
// grading asks for. Standard C++ only, no Qt. It covers the
// common layouts exactly as Qt's image reader decodes them and declines
// everything else, which then goes to the full reader.
#pragma once

#include <cstddef>
#include <cstdint>
#include <vector>

#include "calcfile/picture_source.h"

namespace picture {

// Where the reader gets its bytes: a file, or memory.
class ByteSource {
 public:
  virtual ~ByteSource() = default;
  virtual std::uint64_t Size() const = 0;
  // Reads exactly n bytes at offset, or returns false.
  virtual bool ReadAt(std::uint64_t offset, void* out, std::size_t n) const = 0;
};

class MemorySource : public ByteSource {
 public:
  MemorySource(const std::uint8_t* data, std::size_t size) : data_(data), size_(size) {}
  std::uint64_t Size() const override { return size_; }
  bool ReadAt(std::uint64_t offset, void* out, std::size_t n) const override;

 private:
  const std::uint8_t* data_;
  std::size_t size_;
};

// An open file descriptor, read with pread; the caller keeps it open.
class FileSource : public ByteSource {
 public:
  FileSource(int fd, std::uint64_t size) : fd_(fd), size_(size) {}
  std::uint64_t Size() const override { return size_; }
  bool ReadAt(std::uint64_t offset, void* out, std::size_t n) const override;

 private:
  int fd_;
  std::uint64_t size_;
};

// What the header says about a covered file.
struct BmpLayout {
  int width = 0, height = 0;
  int bitCount = 0;      // 1, 4, 8, 24 or 32
  bool topDown = false;  // rows stored from the top (a negative height)
  std::uint64_t pixelOffset = 0;
  std::size_t stride = 0;             // bytes a stored row, padded to four
  int colorCount = 0;                 // palette entries (paletted files only)
  std::uint8_t palette[256][3] = {};  // R, G, B
};

// Reads the header. Returns true only for a file the reader covers: the
// "BM" signature, a 40, 108 or 124-byte info header, one plane, no
// compression, 1, 4, 8 or 24 bits a pixel (32 with the 40-byte header), a
// palette no larger than the bit count allows, a size within what the decoder
// takes on, and pixel data that starts after the header and lies wholly
// inside the file. Anything else returns false and is for the full reader.
bool ReadBmpLayout(const ByteSource& source, BmpLayout& layout);

// The rows of a region of a file the reader covers, read as they are asked
// for: a run of rows is one read of the stored bytes that hold the region's
// columns, whatever order the file stores its rows in. A region outside the
// picture, bytes that cannot be read, or a pixel that names a colour beyond
// the palette fail; the picture is then for the full reader.
class BmpRegionSource final : public calcfile::PictureSource {
 public:
  // source and layout must outlive this.
  BmpRegionSource(const ByteSource& source, const BmpLayout& layout, const calcfile::Region& region)
      : source_(source), layout_(layout), region_(region) {}
  int Width() const override { return region_.width; }
  int Height() const override { return region_.height; }
  calcfile::Status ReadRows(int first, int count, std::uint8_t* rgb) override;
  // Decodes only the pixels asked for.
  calcfile::Status ReadColumns(int y, const int* columns, int count, std::uint8_t* rgb) override;

 private:
  // Reads the stored bytes of count region rows from row first into stored_.
  calcfile::Status ReadStored(int first, int count);
  // The pixel of a region column in a stored row as RGB; false for a colour
  // beyond the palette.
  bool DecodePixel(const std::uint8_t* stored, int column, std::uint8_t* rgb) const;

  const ByteSource& source_;
  const BmpLayout& layout_;
  calcfile::Region region_;
  std::vector<std::uint8_t> stored_;  // the stored bytes of the rows read last
};

}  // namespace picture
