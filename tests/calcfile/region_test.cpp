// The region's rules: the largest region of the screen's shape, corner drags
// that keep the shape or stretch, moves, the page's arrow keys, and the
// mapping of a region onto a picture decoded at a working size.
#include "calcfile/region.h"

#include <gtest/gtest.h>

#include <fstream>
#include <optional>
#include <sstream>
#include <string>
#include <vector>

namespace calcfile {
namespace {

std::string Show(const std::optional<Region>& r) {
  if (!r) return "refused";
  std::ostringstream out;
  out << r->x << ' ' << r->y << ' ' << r->width << ' ' << r->height;
  return out.str();
}

// ---- The shared table of drags (tests/calcfile/region_drags.txt) -----------

struct Drag {
  std::string line;
  Size picture;
  Region from;
  std::string what;  // tl, br or move
  Point to;
  bool stretch = false;
  std::string expected;  // "x y w h" or "refused"
};

std::vector<Drag> ReadDrags() {
  std::ifstream in(QUORVANE_REGION_DRAGS);
  std::vector<Drag> drags;
  for (std::string line; std::getline(in, line);) {
    if (line.empty() || line[0] == '#') continue;
    std::istringstream words(line);
    Drag d;
    d.line = line;
    std::string shape;
    words >> d.picture.width >> d.picture.height >> d.from.x >> d.from.y >> d.from.width >>
        d.from.height >> d.what >> d.to.x >> d.to.y >> shape;
    d.stretch = shape == "stretch";
    std::getline(words >> std::ws, d.expected);
    drags.push_back(d);
  }
  return drags;
}

std::optional<Region> RunDrag(const Drag& d) {
  if (d.what == "move") return MovedByDrag(d.from, d.to, d.picture);
  const Corner corner = d.what == "tl" ? Corner::TopLeft : Corner::BottomRight;
  return ResizedByDrag(d.from, corner, d.to, d.stretch, d.picture);
}

TEST(RegionDrags, EveryRowOfTheSharedTable) {
  const std::vector<Drag> drags = ReadDrags();
  ASSERT_GE(drags.size(), 20u) << "cannot read " << QUORVANE_REGION_DRAGS;
  for (const Drag& d : drags) EXPECT_EQ(Show(RunDrag(d)), d.expected) << d.line;
}

// ---- The dragged corner while the pointer is anywhere ------------------------

struct CornerCase {
  const char* name;
  Region from;
  Corner corner;
  Point pointer;
  bool stretch;
  Point expected;
};

class DraggedCornerTest : public ::testing::TestWithParam<CornerCase> {};

TEST_P(DraggedCornerTest, Place) {
  const CornerCase& c = GetParam();
  const Point got = DraggedCorner(c.from, c.corner, c.pointer, c.stretch);
  EXPECT_EQ(got.x, c.expected.x);
  EXPECT_EQ(got.y, c.expected.y);
}

INSTANTIATE_TEST_SUITE_P(
    Corners, DraggedCornerTest,
    ::testing::Values(
        CornerCase{"BottomRightXDecides",
                   {0, 0, 96, 64},
                   Corner::BottomRight,
                   {150, 120},
                   false,
                   {150, 100}},
        CornerCase{
            "BottomRightYDecides", {0, 0, 96, 64}, Corner::BottomRight, {100, 50}, false, {75, 50}},
        CornerCase{"EqualityLetsYDecide",
                   {0, 0, 96, 64},
                   Corner::BottomRight,
                   {150, 100},
                   false,
                   {150, 100}},
        CornerCase{
            "TopLeftTruncatesUp", {0, 0, 150, 100}, Corner::TopLeft, {50, 10}, false, {50, 33}},
        CornerCase{"NegativeTruncatesTowardZero",
                   {0, 0, 40, 10},
                   Corner::TopLeft,
                   {24, -2},
                   false,
                   {24, 0}},
        CornerCase{"NegativeBeyondOne", {0, 0, 40, 10}, Corner::TopLeft, {23, -2}, false, {23, -1}},
        CornerCase{
            "AcrossTheFixedCorner", {10, 10, 96, 64}, Corner::BottomRight, {4, 7}, false, {4, 6}},
        CornerCase{
            "StretchIsThePointer", {0, 0, 96, 64}, Corner::TopLeft, {-5, 300}, true, {-5, 300}}),
    [](const auto& info) { return std::string(info.param.name); });

// ---- The largest region of the screen's shape --------------------------------

struct LargestCase {
  const char* name;
  Region box;
  Region expected;
};

class LargestTest : public ::testing::TestWithParam<LargestCase> {};

TEST_P(LargestTest, Region) {
  EXPECT_EQ(Show(LargestOfScreenShape(GetParam().box)), Show(GetParam().expected));
}

INSTANTIATE_TEST_SUITE_P(
    Boxes, LargestTest,
    ::testing::Values(LargestCase{"TheScreen", {0, 0, 96, 64}, {0, 0, 96, 64}},
                      LargestCase{"Wide", {0, 0, 700, 300}, {125, 0, 450, 300}},
                      LargestCase{"Tall", {0, 0, 700, 550}, {0, 42, 700, 466}},
                      LargestCase{"OneOverTheShape", {0, 0, 4, 2}, {0, 0, 3, 2}},
                      LargestCase{"Offset", {10, 20, 96, 96}, {10, 36, 96, 64}},
                      LargestCase{"OnePixelHigh", {0, 0, 1, 1}, {0, 0, 1, 1}},
                      LargestCase{"Photo", {0, 0, 4032, 3024}, {0, 168, 4032, 2688}}),
    [](const auto& info) { return std::string(info.param.name); });

TEST(Region, EntireImageIsTheWholePicture) {
  EXPECT_EQ(Show(EntireImage({300, 200})), "0 0 300 200");
}

// ---- The page's arrow keys -----------------------------------------------------

struct KeyCase {
  const char* name;
  Region from;
  const char* what;  // "move", "tl" or "br"
  Point by;
  bool stretch;
  const char* expected;
};

class KeyTest : public ::testing::TestWithParam<KeyCase> {};

TEST_P(KeyTest, Region) {
  const KeyCase& c = GetParam();
  const Size picture{300, 200};
  const std::string what = c.what;
  const std::optional<Region> got =
      what == "move" ? NudgedInside(c.from, c.by, picture)
                     : NudgedCorner(c.from, what == "tl" ? Corner::TopLeft : Corner::BottomRight,
                                    c.by, c.stretch, picture);
  EXPECT_EQ(Show(got), c.expected);
}

INSTANTIATE_TEST_SUITE_P(
    Keys, KeyTest,
    ::testing::Values(
        KeyCase{"MoveRight", {0, 0, 96, 64}, "move", {10, 0}, false, "10 0 96 64"},
        KeyCase{"MoveHeldAtTheLeft", {5, 0, 96, 64}, "move", {-10, 0}, false, "0 0 96 64"},
        KeyCase{"MoveHeldAtTheBottom", {0, 130, 96, 64}, "move", {0, 10}, false, "0 136 96 64"},
        KeyCase{"CornerGrowsTheShape", {0, 0, 96, 64}, "br", {1, 0}, false, "0 0 97 65"},
        KeyCase{"CornerUpRoundsHalfUp", {0, 0, 96, 64}, "br", {0, -1}, false, "0 0 95 63"},
        KeyCase{"TopLeftShrinks", {0, 0, 96, 64}, "tl", {3, 0}, false, "3 2 93 62"},
        KeyCase{"StretchedCornerOneSide", {0, 0, 96, 64}, "br", {0, 5}, true, "0 0 96 69"},
        KeyCase{"CornerLeavingThePicture", {0, 0, 96, 64}, "tl", {-1, 0}, false, "refused"},
        KeyCase{"CornerToNothing", {0, 0, 1, 1}, "br", {-1, 0}, true, "refused"}),
    [](const auto& info) { return std::string(info.param.name); });

// ---- A picture decoded at a working size ---------------------------------------

struct WorkingCase {
  const char* name;
  Size full;
  Size working;
};

class WorkingSizeTest : public ::testing::TestWithParam<WorkingCase> {};

TEST_P(WorkingSizeTest, Size) {
  const Size got = WorkingSize(GetParam().full);
  EXPECT_EQ(got.width, GetParam().working.width);
  EXPECT_EQ(got.height, GetParam().working.height);
}

INSTANTIATE_TEST_SUITE_P(Pictures, WorkingSizeTest,
                         ::testing::Values(WorkingCase{"Small", {700, 550}, {700, 550}},
                                           WorkingCase{"AtTheLimit", {2000, 2000}, {2000, 2000}},
                                           WorkingCase{"Photo12Mp", {4032, 3024}, {2309, 1732}},
                                           WorkingCase{"Photo48Mp", {8064, 6048}, {2309, 1732}},
                                           WorkingCase{"LongStrip", {100000, 100}, {63246, 63}}),
                         [](const auto& info) { return std::string(info.param.name); });

struct MappingCase {
  const char* name;
  Region full;
  const char* expected;
};

class WorkingRegionTest : public ::testing::TestWithParam<MappingCase> {};

TEST_P(WorkingRegionTest, Region) {
  EXPECT_EQ(Show(WorkingRegion(GetParam().full, {4000, 3000}, {2000, 1500})), GetParam().expected);
}

INSTANTIATE_TEST_SUITE_P(
    Regions, WorkingRegionTest,
    ::testing::Values(MappingCase{"Whole", {0, 0, 4000, 3000}, "0 0 2000 1500"},
                      MappingCase{"OddEdgesGrowOutward", {1, 1, 3, 3}, "0 0 2 2"},
                      MappingCase{"OnePixelStaysOne", {3999, 2999, 1, 1}, "1999 1499 1 1"},
                      MappingCase{"Middle", {1000, 750, 1500, 1000}, "500 375 750 500"}),
    [](const auto& info) { return std::string(info.param.name); });

TEST(WorkingRegion, SameSizeIsTheRegionItself) {
  EXPECT_EQ(Show(WorkingRegion({5, 6, 7, 8}, {100, 100}, {100, 100})), "5 6 7 8");
}

}  // namespace
}  // namespace calcfile
