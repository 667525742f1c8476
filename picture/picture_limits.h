// The picture sizes the tool accepts and the decoder takes on. Standard C++
// only, shared by the Qt decoder and the small BMP reader.
#pragma once

#include <cstdint>

namespace picture {

// Largest file the tool accepts, in bytes.
inline constexpr std::int64_t kMaxFileBytes = 10'000'000;
// Accepted picture dimensions.
inline constexpr int kMinWidth = 96, kMinHeight = 64;
inline constexpr int kMaxWidth = 700, kMaxHeight = 550;

// What the decoder itself will take on, far beyond the accepted dimensions so
// that an oversized picture still loads and can be refused by size. A header
// claiming more is refused before anything is allocated.
inline constexpr std::int64_t kMaxDecodeSide = 8000;
inline constexpr std::int64_t kMaxDecodePixels = 16'000'000;

inline bool DecodeSizeIsSane(std::int64_t width, std::int64_t height) {
  return width <= kMaxDecodeSide && height <= kMaxDecodeSide && width * height <= kMaxDecodePixels;
}

}  // namespace picture
