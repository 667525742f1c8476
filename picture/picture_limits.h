// The picture sizes the tool accepts and the decoder takes on. Standard C++
// only, shared by the Qt decoder and the small BMP reader.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "calcfile/calculator.h"

namespace picture {

// Largest file the tool accepts, in bytes, and the message for a larger one.
inline constexpr std::int64_t kMaxFileBytes = 10'000'000;
inline constexpr char kTooLargeFile[] = "Too large Image";
// Accepted picture dimensions: at least the calculator's screen, at most what
// the selection window shows.
inline constexpr int kMinWidth = calcfile::kScreenWidth, kMinHeight = calcfile::kScreenHeight;
inline constexpr int kMaxWidth = 700, kMaxHeight = 550;

// The messages for a picture of these dimensions, in the order they are
// shown: none for an accepted picture, both for one too wide and too low.
// They read "Too large Image (max 700x550)" and "Too small Image (min 96x64)".
inline std::vector<std::string> DimensionRefusals(int width, int height) {
  const auto size = [](int w, int h) { return std::to_string(w) + "x" + std::to_string(h); };
  std::vector<std::string> refusals;
  if (width > kMaxWidth || height > kMaxHeight)
    refusals.push_back("Too large Image (max " + size(kMaxWidth, kMaxHeight) + ")");
  if (height < kMinHeight || width < kMinWidth)
    refusals.push_back("Too small Image (min " + size(kMinWidth, kMinHeight) + ")");
  return refusals;
}

// What the decoder itself will take on, far beyond the accepted dimensions so
// that an oversized picture still loads and can be refused by size. A header
// claiming more is refused before anything is allocated.
inline constexpr std::int64_t kMaxDecodeSide = 8000;
inline constexpr std::int64_t kMaxDecodePixels = 16'000'000;

inline bool DecodeSizeIsSane(std::int64_t width, std::int64_t height) {
  return width <= kMaxDecodeSide && height <= kMaxDecodeSide && width * height <= kMaxDecodePixels;
}

}  // namespace picture
