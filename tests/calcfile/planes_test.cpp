// The random bit planes and the hexadecimal text.
#include <gtest/gtest.h>

#include <bit>
#include <cstring>
#include <string>

#include "calcfile/calcfile.h"

namespace calcfile {
namespace {

void FillLevels(LevelGrid& levels, std::uint8_t value) {
  std::memset(levels, value, sizeof(LevelGrid));
}

// Levels 0..4 in a pattern that does not line up with the 8-pixel bytes.
void MixedLevels(LevelGrid& levels) {
  for (int y = 0; y < kScreenHeight; ++y)
    for (int x = 0; x < kScreenWidth; ++x)
      levels[y][x] = static_cast<std::uint8_t>((x + 3 * y) % 5);
}

// In how many planes pixel (x, y) is set.
int PlanesSet(const PlaneSet& planes, int x, int y) {
  const int byte = 12 * y + x / 8;
  const std::uint8_t bit = static_cast<std::uint8_t>(0x80 >> (x % 8));
  int n = 0;
  for (int k = 0; k < kPlaneCount; ++k) n += (planes[k][byte] & bit) ? 1 : 0;
  return n;
}

class PlanesPerSeed : public ::testing::TestWithParam<std::uint32_t> {};

TEST_P(PlanesPerSeed, EveryPixelIsSetInAsManyPlanesAsItsLevel) {
  LevelGrid levels;
  MixedLevels(levels);
  PlaneRandom random(GetParam());
  PlaneSet planes;
  BuildPlanes(levels, random, planes);
  for (int y = 0; y < kScreenHeight; ++y)
    for (int x = 0; x < kScreenWidth; ++x)
      ASSERT_EQ(PlanesSet(planes, x, y), levels[y][x]) << "x=" << x << " y=" << y;
}

INSTANTIATE_TEST_SUITE_P(Seeds, PlanesPerSeed, ::testing::Values(0u, 1u, 1700000000u, 0xFFFFFFFFu));

struct UniformCase {
  std::uint8_t level;
  std::uint8_t planeByte;  // expected value of every byte of every plane
};

void PrintTo(const UniformCase& c, std::ostream* os) {
  *os << "level " << int(c.level);
}

class UniformPlanes : public ::testing::TestWithParam<UniformCase> {};

TEST_P(UniformPlanes, FillEveryByteAndDrawNothing) {
  LevelGrid levels;
  FillLevels(levels, GetParam().level);
  PlaneRandom random(42), untouched(42);
  PlaneSet planes;
  std::memset(planes, 0x5A, sizeof planes);  // old contents are overwritten
  BuildPlanes(levels, random, planes);
  for (int k = 0; k < kPlaneCount; ++k)
    for (int i = 0; i < kPlaneBytes; ++i) ASSERT_EQ(planes[k][i], GetParam().planeByte);
  EXPECT_EQ(random(), untouched()) << "black and white pixels take no draws";
}

INSTANTIATE_TEST_SUITE_P(BlackAndWhite, UniformPlanes,
                         ::testing::Values(UniformCase{4, 0xFF}, UniformCase{0, 0x00}));

TEST(BuildPlanes, SameSeedGivesSamePlanes) {
  LevelGrid levels;
  MixedLevels(levels);
  PlaneSet a, b;
  PlaneRandom r1(1234), r2(1234);
  BuildPlanes(levels, r1, a);
  BuildPlanes(levels, r2, b);
  EXPECT_EQ(std::memcmp(a, b, sizeof a), 0);
}

TEST(BuildPlanes, DifferentSeedsGiveDifferentPlanes) {
  LevelGrid levels;
  FillLevels(levels, 2);
  PlaneSet a, b;
  PlaneRandom r1(1700000000), r2(1700000001);
  BuildPlanes(levels, r1, a);
  BuildPlanes(levels, r2, b);
  EXPECT_NE(std::memcmp(a, b, sizeof a), 0);
}

TEST(BuildPlanes, PixelsMapToBytesFromTheLeftmostBit) {
  struct {
    int x, y, byte;
    std::uint8_t bit;
  } cases[] = {{0, 0, 0, 0x80},  {7, 0, 0, 0x01},     {8, 0, 1, 0x80},    {95, 0, 11, 0x01},
               {0, 1, 12, 0x80}, {95, 63, 767, 0x01}, {42, 17, 209, 0x20}};
  for (const auto& c : cases) {
    LevelGrid levels;
    FillLevels(levels, 0);
    levels[c.y][c.x] = 4;
    PlaneRandom random(7);
    PlaneSet planes;
    BuildPlanes(levels, random, planes);
    for (int k = 0; k < kPlaneCount; ++k)
      for (int i = 0; i < kPlaneBytes; ++i)
        ASSERT_EQ(planes[k][i], i == c.byte ? c.bit : 0) << "pixel " << c.x << "," << c.y;
  }
}

// The draws follow the pixel order, so a save is reproducible from its seed:
// the first grey pixel takes the first draw, the next one the next draw.
TEST(BuildPlanes, DrawsFollowPixelOrder) {
  LevelGrid levels;
  FillLevels(levels, 0);
  levels[0][0] = 1;    // one draw: the plane that gets the pixel
  levels[0][1] = 3;    // one draw: the plane that misses the pixel
  levels[63][95] = 1;  // the very last pixel takes the third draw
  PlaneRandom random(99), reference(99);
  const int first = static_cast<int>(reference() % 4);
  const int second = static_cast<int>(reference() % 4);
  const int third = static_cast<int>(reference() % 4);
  PlaneSet planes;
  BuildPlanes(levels, random, planes);
  for (int k = 0; k < kPlaneCount; ++k) {
    EXPECT_EQ((planes[k][0] & 0x80) != 0, k == first) << "plane " << k;
    EXPECT_EQ((planes[k][0] & 0x40) != 0, k != second) << "plane " << k;
    EXPECT_EQ((planes[k][767] & 0x01) != 0, k == third) << "plane " << k;
  }
}

TEST(BuildPlanes, GreyTwoUsesTwoDifferentPlanes) {
  LevelGrid levels;
  FillLevels(levels, 2);
  for (std::uint32_t seed = 0; seed < 20; ++seed) {
    PlaneRandom random(seed);
    PlaneSet planes;
    BuildPlanes(levels, random, planes);
    for (int i = 0; i < kPlaneBytes; ++i) {
      int bits = 0;
      for (int k = 0; k < kPlaneCount; ++k) bits += std::popcount(planes[k][i]);
      ASSERT_EQ(bits, 16) << "seed " << seed << " byte " << i;
    }
  }
}

// ---- Hexadecimal text ----------------------------------------------------------

struct HexCase {
  std::uint8_t value;
  const char* text;
};

void PrintTo(const HexCase& c, std::ostream* os) {
  *os << c.text;
}

class HexDigits : public ::testing::TestWithParam<HexCase> {};

TEST_P(HexDigits, AreUpperCaseHighDigitFirst) {
  char out[3] = {'?', '?', '!'};
  WriteHexByte(GetParam().value, out);
  EXPECT_EQ(std::string(out, 2), GetParam().text);
  EXPECT_EQ(out[2], '!') << "writes exactly two characters";
}

INSTANTIATE_TEST_SUITE_P(Values, HexDigits,
                         ::testing::Values(HexCase{0x0A, "0A"}, HexCase{0xFF, "FF"},
                                           HexCase{0x00, "00"}, HexCase{0x9F, "9F"},
                                           HexCase{0xA0, "A0"}, HexCase{0x3C, "3C"}));

}  // namespace
}  // namespace calcfile
