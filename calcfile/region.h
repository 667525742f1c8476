// The region of a picture to use, as the selection window and the web page
// choose it: the largest region of the screen's shape, a corner drag that
// keeps the shape unless "Stretch image" is checked, a move, "Entire Image",
// the page's arrow keys, and the mapping between a picture decoded at a
// working size and the full one. Positions are the picture's own pixels;
// a region's right and bottom edges lie outside it.
#pragma once

#include <cstdint>
#include <optional>

#include "calcfile/picture_source.h"

namespace calcfile {

struct Point {
  int x = 0, y = 0;
};

struct Size {
  int width = 0, height = 0;
};

// The corner a resize drags; the opposite one stays where it is.
enum class Corner { TopLeft, BottomRight };

// The largest region of the screen's shape inside box, centred in it, at
// least 1 x 1.
Region LargestOfScreenShape(const Region& box);

// "Entire Image": the whole picture.
Region EntireImage(Size picture);

// Where the dragged corner of `from` goes for the pointer at `pointer`.
// Stretched, it is the pointer. Otherwise the pointer's x decides when the
// box between it and the fixed corner is taller than the screen's shape,
// else its y, and the other coordinate makes the shape, truncated toward
// zero. The corner may lie outside the picture or across the fixed corner:
// the release decides (RegionAfterCornerDrag).
Point DraggedCorner(const Region& from, Corner corner, Point pointer, bool stretch);

// The region a corner drag released with its corner at `to` gives, or
// nothing: a corner outside the picture, or not strictly beyond the fixed
// corner, is refused.
std::optional<Region> RegionAfterCornerDrag(const Region& from, Corner corner, Point to,
                                            Size picture);

// A whole corner drag: the pointer at `pointer` at the release.
std::optional<Region> ResizedByDrag(const Region& from, Corner corner, Point pointer, bool stretch,
                                    Size picture);

// A move drag by `by`: taken whole when the region stays inside the picture
// (flush with an edge included), refused otherwise, never clamped.
std::optional<Region> MovedByDrag(const Region& from, Point by, Size picture);

// An arrow key on the region: moved by `by`, held inside the picture.
Region NudgedInside(const Region& from, Point by, Size picture);

// An arrow key on a corner: the corner moved by `by`; with the shape kept,
// the other side follows the side the key changed, rounded. Nothing when
// the result would be empty or leave the picture.
std::optional<Region> NudgedCorner(const Region& from, Corner corner, Point by, bool stretch,
                                   Size picture);

// ---- A picture decoded at a working size --------------------------------------

// The working picture's largest number of pixels: far more than the screen
// needs, few enough that a region is sampled at once.
inline constexpr std::int64_t kMaxWorkingPixels = 4'000'000;

// The size a picture of `full` pixels is decoded at: itself when it holds
// at most kMaxWorkingPixels, else scaled down evenly to about that many.
Size WorkingSize(Size full);

// The region, in the full picture's pixels, in the working picture's: every
// working pixel it touches, at least one.
Region WorkingRegion(const Region& region, Size full, Size working);

}  // namespace calcfile
