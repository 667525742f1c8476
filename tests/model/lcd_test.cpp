// The T6A04 LCD driver on its own: commands, data, reads, timing and the
// time-weighted dark record of the visible screen.
#include "ti83model/lcd.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <utility>
#include <vector>

namespace ti83 {
namespace {

// One access to the driver. Commands and data are written; a data or status
// read checks the value returned when `check` is set.
struct Op {
  enum Kind { Command, Data, ReadData, ReadStatus } kind;
  std::uint8_t value = 0;
  std::uint64_t t = 0;  // 0: 100 T-states after the previous access
  bool check = true;
};

Op C(std::uint8_t v, std::uint64_t t = 0) {
  return {Op::Command, v, t};
}
Op D(std::uint8_t v, std::uint64_t t = 0) {
  return {Op::Data, v, t};
}
Op R(std::uint8_t expected, std::uint64_t t = 0) {
  return {Op::ReadData, expected, t};
}
Op Dummy() {
  return {Op::ReadData, 0, 0, false};
}
Op S(std::uint8_t expected, std::uint64_t t = 0) {
  return {Op::ReadStatus, expected, t};
}

using Pixel = std::pair<int, int>;  // x, y on the visible screen

struct LcdCase {
  const char* what;
  std::vector<Op> ops;
  std::vector<Pixel> dark;   // must be dark afterwards
  std::vector<Pixel> light;  // must be light afterwards
  int violations = 0;
  int forbidden = 0;
};

// Runs the accesses and returns the final time.
std::uint64_t Play(Lcd& lcd, const std::vector<Op>& ops, const char* what) {
  std::uint64_t now = 0;
  for (const Op& op : ops) {
    now = op.t != 0 ? op.t : now + 100;
    switch (op.kind) {
      case Op::Command:
        lcd.WriteCommand(op.value, now);
        break;
      case Op::Data:
        lcd.WriteData(op.value, now);
        break;
      case Op::ReadData: {
        const std::uint8_t v = lcd.ReadData(now);
        if (op.check) {
          EXPECT_EQ(v, op.value) << what << " at t=" << now;
        }
        break;
      }
      case Op::ReadStatus:
        EXPECT_EQ(lcd.ReadStatus(now), op.value) << what << " status at t=" << now;
        break;
    }
  }
  return now;
}

class LcdCommands : public ::testing::TestWithParam<LcdCase> {};

TEST_P(LcdCommands, LeaveTheExpectedScreen) {
  const LcdCase& c = GetParam();
  Lcd lcd;
  lcd.Reset(60, 0, UINT64_MAX);
  Play(lcd, c.ops, c.what);
  for (auto [x, y] : c.dark)
    EXPECT_TRUE(lcd.VisibleDark(x, y)) << c.what << " (" << x << "," << y << ")";
  for (auto [x, y] : c.light)
    EXPECT_FALSE(lcd.VisibleDark(x, y)) << c.what << " (" << x << "," << y << ")";
  EXPECT_EQ(lcd.Violations(), c.violations) << c.what;
  EXPECT_EQ(lcd.ForbiddenCommands(), c.forbidden) << c.what;
}

INSTANTIATE_TEST_SUITE_P(
    Table, LcdCommands,
    ::testing::Values(
        LcdCase{"top-left byte, most significant bit leftmost",
                {C(0x80), C(0x20), D(0x81)},
                {{0, 0}, {7, 0}},
                {{1, 0}, {6, 0}, {8, 0}, {0, 1}}},
        LcdCase{"row auto-increment wraps at 64",
                {C(0x05), C(0xBF), C(0x20), D(0xFF), D(0x0F)},
                {{0, 63}, {4, 0}, {7, 0}},
                {{3, 0}, {0, 62}}},
        LcdCase{"row auto-decrement wraps at 0",
                {C(0x04), C(0x80), C(0x20), D(0x80), D(0x80)},
                {{0, 0}, {0, 63}},
                {{0, 1}}},
        LcdCase{"column auto-increment",
                {C(0x07), C(0x80), C(0x20), D(0xFF), D(0x01)},
                {{0, 0}, {7, 0}, {15, 0}},
                {{8, 0}, {0, 1}}},
        LcdCase{"column set 2Bh is the rightmost visible byte",
                {C(0x80), C(0x2B), D(0x01)},
                {{95, 0}},
                {{94, 0}, {88, 0}}},
        LcdCase{"6-bit mode writes six pixels a column",
                {C(0x00), C(0x80), C(0x21), D(0x3F), D(0x20)},
                {{6, 0}, {11, 0}, {6, 1}},
                {{5, 0}, {12, 0}, {7, 1}}},
        LcdCase{"start row scrolls the picture up",
                {C(0x80), C(0x20), D(0xFF), C(0x41)},
                {{0, 63}},
                {{0, 0}}},
        LcdCase{"display off shows nothing", {C(0x80), C(0x20), D(0xFF), C(0x02)}, {}, {{0, 0}}},
        LcdCase{"display on shows the RAM again",
                {C(0x02), C(0x80), C(0x20), D(0xFF), C(0x03)},
                {{0, 0}},
                {}},
        LcdCase{"a write 30 T-states after the last is lost",
                {C(0x80), C(0x20), D(0xFF, 1000), D(0xFF, 1030), D(0x0F, 1070)},
                {{0, 0}, {4, 1}},
                {{0, 1}, {0, 2}},
                1},
        LcdCase{"a lost command does not change the address",
                {C(0x80, 1000), C(0x21, 1010), D(0x80, 1100)},
                {{0, 0}},
                {{8, 0}},
                1},
        LcdCase{"exactly 60 T-states apart is in time",
                {C(0x80, 1000), C(0x20, 1060), D(0xFF, 1120), D(0xFF, 1180)},
                {{0, 0}, {0, 1}},
                {},
                0},
        LcdCase{"status reads may come any time",
                {C(0x80, 1000), S(0xE3, 1005), S(0xE3, 1010), S(0x63, 1060), C(0x20, 1060),
                 D(0x80, 1120)},
                {{0, 0}},
                {},
                0},
        LcdCase{"commands 08h-1Fh are counted and ignored",
                {C(0x08), C(0x18), C(0x1F), C(0x80), C(0x20), D(0x80)},
                {{0, 0}},
                {},
                0,
                3}));

TEST(LcdReads, FirstReadAfterAnAddressIsADummy) {
  Lcd lcd;
  lcd.Reset(60, 0, UINT64_MAX);
  Play(lcd,
       {C(0x80), C(0x20), D(0xAA), D(0x55), C(0x80), C(0x20), Dummy(), R(0xAA), R(0x55), C(0x80),
        C(0x20), R(0x00) /* the byte latched after 0x55 */, R(0xAA)},
       "reads");
}

TEST(LcdReads, StatusShowsModeDisplayAndDirection) {
  Lcd lcd;
  lcd.Reset(60, 0, UINT64_MAX);
  Play(lcd,
       {S(0x63), C(0x00), S(0x23), C(0x07), S(0x21), C(0x02), S(0x01), C(0x04), S(0x02), C(0x01),
        C(0x03), C(0x05), S(0x63), C(0x80, 10000), S(0xE3, 10001)},
       "status");
}

TEST(LcdReads, ContrastIsKept) {
  Lcd lcd;
  lcd.Reset(60, 0, UINT64_MAX);
  Play(lcd, {C(0xC0 + 0x2A)}, "contrast");
  EXPECT_EQ(lcd.Contrast(), 0x2A);
}

// ---- Dark time -------------------------------------------------------------------------

struct DarkCase {
  const char* what;
  std::vector<Op> ops;
  std::uint64_t t0, t1, end;
  std::vector<std::pair<Pixel, std::uint64_t>> darkTime;
};

class LcdDarkTime : public ::testing::TestWithParam<DarkCase> {};

TEST_P(LcdDarkTime, CountsTStatesWithinTheWindow) {
  const DarkCase& c = GetParam();
  Lcd lcd;
  lcd.Reset(60, c.t0, c.t1);
  Play(lcd, c.ops, c.what);
  lcd.Finish(c.end);
  for (auto [pixel, expected] : c.darkTime)
    EXPECT_EQ(lcd.DarkTime()[pixel.second * 96 + pixel.first], expected)
        << c.what << " (" << pixel.first << "," << pixel.second << ")";
}

// The top-left byte is dark from 1000 to 5000.
const std::vector<Op> kDark1000To5000 = {C(0x80, 100), C(0x20, 200), D(0xFF, 1000), C(0x80, 1100),
                                         D(0x00, 5000)};

INSTANTIATE_TEST_SUITE_P(
    Table, LcdDarkTime,
    ::testing::Values(
        DarkCase{"whole run",
                 kDark1000To5000,
                 0,
                 10000,
                 10000,
                 {{{0, 0}, 4000}, {{7, 0}, 4000}, {{8, 0}, 0}, {{0, 1}, 0}}},
        DarkCase{
            "window inside the dark spell", kDark1000To5000, 2000, 3000, 10000, {{{0, 0}, 1000}}},
        DarkCase{"window over the end of it", kDark1000To5000, 4500, 9000, 10000, {{{0, 0}, 500}}},
        DarkCase{"window after it", kDark1000To5000, 6000, 9000, 10000, {{{0, 0}, 0}}},
        DarkCase{"still dark when the run ends",
                 {C(0x80, 100), C(0x20, 200), D(0x01, 1000)},
                 0,
                 UINT64_MAX,
                 10000,
                 {{{7, 0}, 9000}, {{6, 0}, 0}}},
        DarkCase{"display off for 1000 T-states",
                 {C(0x80, 100), C(0x20, 200), D(0xFF, 1000), C(0x02, 2000), C(0x03, 3000),
                  C(0x80, 3100), D(0x00, 5000)},
                 0,
                 10000,
                 10000,
                 {{{0, 0}, 3000}}},
        DarkCase{"scrolling moves the dark row",
                 {C(0x80, 100), C(0x20, 200), D(0xFF, 1000), C(0x41, 3000), C(0x80, 3100),
                  D(0x00, 5000)},
                 0,
                 10000,
                 10000,
                 {{{0, 0}, 2000}, {{0, 63}, 2000}}},
        DarkCase{"rewriting the same value keeps one spell",
                 {C(0x80, 100), C(0x20, 200), D(0xFF, 1000), C(0x80, 1100), D(0xFF, 2000),
                  C(0x80, 2100), D(0x00, 5000)},
                 0,
                 10000,
                 10000,
                 {{{0, 0}, 4000}}}));

TEST(LcdTopLeft, EveryWriteOfTheVisibleTopLeftByteIsLogged) {
  Lcd lcd;
  lcd.Reset(60, 0, UINT64_MAX);
  Play(lcd,
       {C(0x80, 100), C(0x20, 200), D(0x00, 300), D(0x00, 400), C(0x80, 500), D(0x00, 600),
        C(0x80, 700), C(0x21, 800), D(0x00, 900), C(0x41, 1000), C(0x81, 1100), C(0x20, 1200),
        D(0x00, 1300)},
       "top-left");
  EXPECT_EQ(lcd.TopLeftWrites(), (std::vector<std::uint64_t>{300, 600, 1300}));
}

}  // namespace
}  // namespace ti83
