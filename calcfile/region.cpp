/*
 * Computes the regions that dragging, arrow keys and decoding at a reduced size produce, in whole
 * pixels. A corner drag first finds where the corner goes, with the screen's shape kept or not,
 * and only then tests the resulting region against the picture. Functions that can refuse return
 * nothing, so the caller still has its old region. Shape sums run in 64 bits and multiply before
 * they divide, so rounding happens once, at the end.
 */
#include "calcfile/region.h"

#include <algorithm>
#include <cmath>

#include "calcfile/calculator.h"

namespace calcfile {

namespace {

// The screen's shape, W:H.
constexpr std::int64_t kShapeW = kScreenWidth;
constexpr std::int64_t kShapeH = kScreenHeight;

// Whether a box w x h is taller than the screen's shape.
bool TallerThanScreen(std::int64_t w, std::int64_t h) {
  // Cross-multiplied to avoid a division. A box of exactly the screen's shape is not taller: on a
  // 96 x 64 screen, 300 x 200 gives 19200 on both sides.
  return kShapeW * h > kShapeH * w;
}

// n / d rounded to the nearest whole number, halves up (d > 0).
int RoundedQuotient(std::int64_t n, std::int64_t d) {
  // Floor of (2n + d) / 2d. Division truncates toward zero, so a negative remainder needs one step
  // down: -7 / 4 gives -10 / 8, which truncates to -1 and becomes -2.
  const std::int64_t twice = 2 * n + d;
  const std::int64_t q = twice / (2 * d);
  return static_cast<int>(twice % (2 * d) < 0 ? q - 1 : q);
}

bool Inside(const Region& r, Size picture) {
  return r.width >= 1 && r.height >= 1 && r.x >= 0 && r.y >= 0 && r.x + r.width <= picture.width &&
         r.y + r.height <= picture.height;
}

}  // namespace

Region LargestOfScreenShape(const Region& box) {
  // The side that is too long is cut: on a 96 x 64 screen a 200 x 200 box keeps its width and gets
  // height 133, placed 33 below the top.
  int width = box.width, height = box.height;
  if (TallerThanScreen(width, height))
    height = static_cast<int>(width * kShapeH / kShapeW);
  else
    width = static_cast<int>(height * kShapeW / kShapeH);
  // Truncation can reach 0, as for the height of a 1 x 1 box, so each side is held to at least 1.
  width = std::clamp(width, 1, std::max(1, box.width));
  height = std::clamp(height, 1, std::max(1, box.height));
  return {box.x + (box.width - width) / 2, box.y + (box.height - height) / 2, width, height};
}

Region EntireImage(Size picture) {
  return {0, 0, picture.width, picture.height};
}

Point DraggedCorner(const Region& from, Corner corner, Point pointer, bool stretch) {
  if (stretch) return pointer;
  // The products are exact; C++ division truncates toward zero, as the
  // window's coordinates always have.
  if (corner == Corner::TopLeft) {
    // The coordinate is truncated, not the side's length. With bottom 100 and w 50 on a 96 x 64
    // screen, y is 6400 / 96 = 66, while truncating the height to 33 first would give 67.
    const std::int64_t right = from.x + from.width, bottom = from.y + from.height;
    const std::int64_t w = right - pointer.x, h = bottom - pointer.y;
    if (TallerThanScreen(w, h))
      return {pointer.x, static_cast<int>((kShapeW * bottom - kShapeH * w) / kShapeW)};
    return {static_cast<int>((kShapeH * right - kShapeW * h) / kShapeH), pointer.y};
  }
  const std::int64_t w = pointer.x - from.x, h = pointer.y - from.y;
  if (TallerThanScreen(w, h))
    return {pointer.x, static_cast<int>((kShapeW * from.y + kShapeH * w) / kShapeW)};
  return {static_cast<int>((kShapeH * from.x + kShapeW * h) / kShapeH), pointer.y};
}

std::optional<Region> RegionAfterCornerDrag(const Region& from, Corner corner, Point to,
                                            Size picture) {
  // The far edges count as inside because a region's right and bottom lie one past its last pixel.
  const bool inPicture = 0 <= to.x && to.x <= picture.width && 0 <= to.y && to.y <= picture.height;
  if (!inPicture) return std::nullopt;
  const int right = from.x + from.width, bottom = from.y + from.height;
  if (corner == Corner::TopLeft) {
    if (to.x >= right || to.y >= bottom) return std::nullopt;
    return Region{to.x, to.y, right - to.x, bottom - to.y};
  }
  if (to.x <= from.x || to.y <= from.y) return std::nullopt;
  return Region{from.x, from.y, to.x - from.x, to.y - from.y};
}

std::optional<Region> ResizedByDrag(const Region& from, Corner corner, Point pointer, bool stretch,
                                    Size picture) {
  return RegionAfterCornerDrag(from, corner, DraggedCorner(from, corner, pointer, stretch),
                               picture);
}

std::optional<Region> MovedByDrag(const Region& from, Point by, Size picture) {
  const Region moved{from.x + by.x, from.y + by.y, from.width, from.height};
  if (!Inside(moved, picture)) return std::nullopt;
  return moved;
}

Region NudgedInside(const Region& from, Point by, Size picture) {
  Region moved = from;
  // The inner max keeps the clamp's bounds in order when the region is larger than the picture; it
  // then starts at 0.
  moved.x = std::clamp(from.x + by.x, 0, std::max(0, picture.width - from.width));
  moved.y = std::clamp(from.y + by.y, 0, std::max(0, picture.height - from.height));
  return moved;
}

std::optional<Region> NudgedCorner(const Region& from, Corner corner, Point by, bool stretch,
                                   Size picture) {
  // Moving the top-left corner right or down shrinks the region, so its step counts negatively. A
  // step of 1 right on a 96 x 64 region of the screen's shape gives 95 x 63, and x and y below
  // keep the opposite corner fixed.
  const int sign = corner == Corner::TopLeft ? -1 : 1;
  int width = from.width + sign * by.x;
  int height = from.height + sign * by.y;
  if (!stretch) {
    if (by.x != 0)
      height = RoundedQuotient(width * kShapeH, kShapeW);
    else
      width = RoundedQuotient(height * kShapeW, kShapeH);
  }
  const int x = corner == Corner::TopLeft ? from.x + from.width - width : from.x;
  const int y = corner == Corner::TopLeft ? from.y + from.height - height : from.y;
  const Region nudged{x, y, width, height};
  if (!Inside(nudged, picture)) return std::nullopt;
  return nudged;
}

Size WorkingSize(Size full) {
  const double pixels = static_cast<double>(full.width) * static_cast<double>(full.height);
  // The square root is there because the scale applies to both sides: 8000 x 2000 is 16 million
  // pixels, so the scale is 0.5 and the result 4000 x 1000.
  const double scale = std::min(1.0, std::sqrt(static_cast<double>(kMaxWorkingPixels) / pixels));
  const auto side = [scale](int length) {
    return std::max(1, static_cast<int>(std::round(length * scale)));
  };
  return {side(full.width), side(full.height)};
}

Region WorkingRegion(const Region& region, Size full, Size working) {
  if (working.width == full.width && working.height == full.height) return region;
  const double sx = static_cast<double>(working.width) / full.width;
  const double sy = static_cast<double>(working.height) / full.height;
  // Start edges round down and end edges round up, so partly covered pixels are kept: at half
  // size, x 3 and width 2 become 1 to 3. Capping the start at the last pixel leaves room for the
  // one-pixel minimum.
  const int x = std::min(working.width - 1, static_cast<int>(std::floor(region.x * sx)));
  const int y = std::min(working.height - 1, static_cast<int>(std::floor(region.y * sy)));
  const int right = std::min(
      working.width, std::max(x + 1, static_cast<int>(std::ceil((region.x + region.width) * sx))));
  const int bottom =
      std::min(working.height,
               std::max(y + 1, static_cast<int>(std::ceil((region.y + region.height) * sy))));
  return {x, y, right - x, bottom - y};
}

}  // namespace calcfile
