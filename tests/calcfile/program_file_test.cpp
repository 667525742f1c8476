// Patching the template: picture text, name, ending, checksum, and the
// program name rule.
#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <tuple>
#include <vector>

#include "calcfile/calcfile.h"
#include "test_support.h"

namespace calcfile {
namespace {

using testing::MakeTemplate;

std::string Text(const ProgramTemplate& tpl, std::size_t offset, std::size_t length) {
  return std::string(reinterpret_cast<const char*>(tpl.bytes + offset), length);
}

// ---- Picture text ----------------------------------------------------------------

TEST(WritePictureText, PutsEachPlaneInItsRegion) {
  ProgramTemplate tpl = MakeTemplate(kTi83);
  const ProgramTemplate before = tpl;
  PlaneSet planes;
  for (int k = 0; k < kPlaneCount; ++k)
    for (int i = 0; i < kPlaneBytes; ++i) planes[k][i] = static_cast<std::uint8_t>(16 * k + i);
  WritePictureText(planes, tpl);

  EXPECT_EQ(Text(tpl, 408, 4), "0001");   // plane 0, bytes 0 and 1
  EXPECT_EQ(Text(tpl, 1942, 2), "FF");    // plane 0, byte 767
  EXPECT_EQ(Text(tpl, 1944, 4), "1011");  // plane 1 starts at 1944
  EXPECT_EQ(Text(tpl, 3480, 2), "20");    // plane 2 at 3480
  EXPECT_EQ(Text(tpl, 5016, 2), "30");    // plane 3 at 5016
  EXPECT_EQ(Text(tpl, 6550, 2), "2F");    // plane 3, byte 767: 48 + 767 = 0x32F
  EXPECT_EQ(tpl.bytes[407], before.bytes[407]);
  EXPECT_EQ(std::memcmp(tpl.bytes + 6552, before.bytes + 6552, kTi83.fileSize - 6552), 0);
}

// ---- Name ----------------------------------------------------------------------

struct NameCase {
  const char* name;
  const char field[8];
};

void PrintTo(const NameCase& c, std::ostream* os) {
  *os << '"' << c.name << '"';
}

class NameField : public ::testing::TestWithParam<NameCase> {};

TEST_P(NameField, IsPaddedWithZeroBytes) {
  ProgramTemplate tpl = MakeTemplate(kTi83);
  const ProgramTemplate before = tpl;
  WriteName(GetParam().name, tpl);
  EXPECT_EQ(std::memcmp(tpl.bytes + kNameOffset, GetParam().field, 8), 0)
      << Text(tpl, kNameOffset, 8);
  // Nothing around the field moves: byte 59 is the type, 68.. the length.
  EXPECT_EQ(std::memcmp(tpl.bytes, before.bytes, kNameOffset), 0);
  EXPECT_EQ(std::memcmp(tpl.bytes + 68, before.bytes + 68, kTi83.fileSize - 68), 0);
}

INSTANTIATE_TEST_SUITE_P(
    Names, NameField,
    ::testing::Values(NameCase{"PIC", {'P', 'I', 'C', 0, 0, 0, 0, 0}},
                      NameCase{"", {0, 0, 0, 0, 0, 0, 0, 0}},
                      NameCase{"ZPICTURE", {'Z', 'P', 'I', 'C', 'T', 'U', 'R', 'E'}},
                      NameCase{"TOOLONGNAME", {'T', 'O', 'O', 'L', 'O', 'N', 'G', 'N'}},
                      NameCase{"A", {'A', 0, 0, 0, 0, 0, 0, 0}}));

TEST(WriteName, ShorterNameClearsTheRestOfALongerOne) {
  ProgramTemplate tpl = MakeTemplate(kTi83);
  WriteName("ZPICTURE", tpl);
  WriteName("AB", tpl);
  const std::uint8_t expected[8] = {'A', 'B', 0, 0, 0, 0, 0, 0};
  EXPECT_EQ(std::memcmp(tpl.bytes + kNameOffset, expected, 8), 0);
}

struct ValidityCase {
  std::string name;
  bool valid;
};

void PrintTo(const ValidityCase& c, std::ostream* os) {
  *os << '"' << c.name << '"';
}

class ProgramNames : public ::testing::TestWithParam<ValidityCase> {};

TEST_P(ProgramNames, FollowTheCalculatorsRule) {
  EXPECT_EQ(IsValidProgramName(GetParam().name), GetParam().valid) << '"' << GetParam().name << '"';
}

INSTANTIATE_TEST_SUITE_P(Names, ProgramNames,
                         ::testing::Values(ValidityCase{"A", true}, ValidityCase{"ZPICTURE", true},
                                           ValidityCase{"A1234567", true}, ValidityCase{"Z9", true},
                                           ValidityCase{"", false},
                                           ValidityCase{"ABCDEFGHI", false},
                                           ValidityCase{"1ABC", false}, ValidityCase{"pic", false},
                                           ValidityCase{"PIc", false}, ValidityCase{"PI C", false},
                                           ValidityCase{"PI-C", false}, ValidityCase{" PIC", false},
                                           ValidityCase{std::string("PI\0C", 4), false},
                                           ValidityCase{"\xC3\x84"
                                                        "BC",
                                                        false}));

// ---- Ending ----------------------------------------------------------------------

// One save's ending: by time with a number of seconds, or by a key.
struct Ending {
  bool byTime;
  int seconds;
  bool enter;
};
constexpr Ending Time(int seconds) {
  return {true, seconds, false};
}
constexpr Ending EnterKey() {
  return {false, 0, true};
}
constexpr Ending ClearKey() {
  return {false, 0, false};
}

struct EndingCase {
  const char* what;
  std::vector<Ending> saves;
  const char* bytes;  // expected at 6555..6560
};

void PrintTo(const EndingCase& c, std::ostream* os) {
  *os << c.what;
}

class EndingBytes : public ::testing::TestWithParam<EndingCase> {};

TEST_P(EndingBytes, AfterSaves) {
  ProgramTemplate tpl = MakeTemplate(kTi83);
  // The template's own ending area: key flag "0" (the Clear key), and a
  // time count no save writes.
  std::memcpy(tpl.bytes + kTi83.endingFlagOffset, "1WXYZ0", 6);
  tpl.templateKeyFlag = '0';
  const ProgramTemplate before = tpl;
  for (const Ending& e : GetParam().saves) {
    if (e.byTime)
      (void)WriteTimeEnding(e.seconds, tpl);  // a refusal writes nothing
    else
      WriteKeyEnding(e.enter, tpl);
  }
  EXPECT_EQ(Text(tpl, kTi83.endingFlagOffset, 6), GetParam().bytes) << GetParam().what;
  EXPECT_EQ(std::memcmp(tpl.bytes, before.bytes, kTi83.endingFlagOffset), 0);
  EXPECT_EQ(std::memcmp(tpl.bytes + 6561, before.bytes + 6561, kTi83.fileSize - 6561), 0);
}

INSTANTIATE_TEST_SUITE_P(
    Saves, EndingBytes,
    ::testing::Values(
        EndingCase{"0 seconds", {Time(0)}, "100000"},
        EndingCase{"10 seconds", {Time(10)}, "100C80"},
        EndingCase{"60 seconds", {Time(60)}, "104B00"},
        EndingCase{"out of range is refused", {Time(10), Time(3277), Time(-1)}, "100C80"},
        EndingCase{"Enter", {EnterKey()}, "0WXYZ1"}, EndingCase{"Clear", {ClearKey()}, "0WXYZ0"},
        EndingCase{"Clear after Enter", {EnterKey(), ClearKey()}, "0WXYZ0"},
        EndingCase{"key after time keeps the count", {Time(10), EnterKey()}, "000C81"},
        EndingCase{"time after Enter keeps the key flag", {EnterKey(), Time(60)}, "104B01"},
        EndingCase{"Clear after time and Enter", {Time(10), EnterKey(), ClearKey()}, "000C80"}));

// ---- Checksum --------------------------------------------------------------------

TEST(Checksum, KeepsTheLow16BitsLowByteFirst) {
  ProgramTemplate tpl;
  tpl.calculator = &kTi83;
  // 274 x 255 + 130 = 70000 = 0x11170 over 55..6570.
  for (std::size_t n = 0; n < 274; ++n) tpl.bytes[kChecksumFirst + n] = 255;
  tpl.bytes[kTi83.checksumLast()] = 130;
  // Bytes outside 55..6570 do not count.
  tpl.bytes[54] = 0xFF;
  tpl.bytes[kTi83.checksumOffset()] = 0xAA;
  tpl.bytes[kTi83.checksumOffset() + 1] = 0xBB;
  EXPECT_EQ(ComputeChecksum(kTi83, tpl.bytes), 0x1170);
  StoreChecksum(tpl);
  EXPECT_EQ(tpl.bytes[6571], 0x70);
  EXPECT_EQ(tpl.bytes[6572], 0x11);
}

// ---- The whole patch --------------------------------------------------------------

TEST(FillProgram, PatchesEveryRegionAndTheChecksum) {
  ProgramTemplate tpl = MakeTemplate(kTi83);
  const ProgramTemplate before = tpl;
  LevelGrid levels;
  std::memset(levels, 4, sizeof levels);
  ProgramSettings settings;
  settings.name = "PIC";
  settings.endByTime = true;
  settings.seconds = 10;
  PlaneSet planes;
  ASSERT_TRUE(FillProgram(levels, 12345, settings, tpl, planes));

  EXPECT_EQ(Text(tpl, kTi83.pictureOffset(), 4 * kTi83.planeLength()),
            std::string(4 * kTi83.planeLength(), 'F'));
  EXPECT_EQ(Text(tpl, kNameOffset, 3), "PIC");
  EXPECT_EQ(Text(tpl, kTi83.endingFlagOffset, 6),
            std::string("100C8") + char(testing::kTemplateKeyFlag));
  std::uint32_t sum = 0;
  for (std::size_t n = 55; n <= 6570; ++n) sum += tpl.bytes[n];
  EXPECT_EQ(tpl.bytes[6571] | (tpl.bytes[6572] << 8), sum % 65536);
  // The fixed parts of the file are the template's.
  EXPECT_EQ(std::memcmp(tpl.bytes, before.bytes, kNameOffset), 0);
  EXPECT_EQ(std::memcmp(tpl.bytes + 68, before.bytes + 68, kTi83.pictureOffset() - 68), 0);
  EXPECT_EQ(std::memcmp(tpl.bytes + 6552, before.bytes + 6552, 3), 0);
  EXPECT_EQ(std::memcmp(tpl.bytes + 6561, before.bytes + 6561, 10), 0);
}

TEST(FillProgram, SameSeedSameFileDifferentSeedDifferentPicture) {
  LevelGrid levels;
  std::memset(levels, 2, sizeof levels);
  ProgramSettings key;
  key.endByTime = false;
  key.keyEnter = false;
  ProgramTemplate a = MakeTemplate(kTi83), b = MakeTemplate(kTi83), c = MakeTemplate(kTi83);
  PlaneSet planes;
  ASSERT_TRUE(FillProgram(levels, 1700000000, key, a, planes));
  ASSERT_TRUE(FillProgram(levels, 1700000000, key, b, planes));
  ASSERT_TRUE(FillProgram(levels, 1700000001, key, c, planes));
  EXPECT_EQ(std::memcmp(a.bytes, b.bytes, kTi83.fileSize), 0);
  EXPECT_NE(std::memcmp(a.bytes + kTi83.pictureOffset(), c.bytes + kTi83.pictureOffset(), 6144), 0);
  EXPECT_EQ(Text(a, kTi83.endingFlagOffset, 1), "0");
  EXPECT_EQ(a.bytes[kTi83.keyFlagOffset], testing::kTemplateKeyFlag);
}

// ---- Every calculator -------------------------------------------------------------

struct RangeCase {
  const char* what;
  int seconds;
  bool accepted;
};

void PrintTo(const RangeCase& c, std::ostream* os) {
  *os << c.what;
}

class SecondsRange : public ::testing::TestWithParam<std::tuple<const Calculator*, RangeCase>> {};

TEST_P(SecondsRange, OnlyZeroToSixtyIsWritten) {
  const Calculator& c = *std::get<0>(GetParam());
  const RangeCase& r = std::get<1>(GetParam());
  ProgramTemplate tpl = MakeTemplate(c);
  const ProgramTemplate before = tpl;
  const Status written = WriteTimeEnding(r.seconds, tpl);
  EXPECT_EQ(written.ok(), r.accepted) << c.id << " " << r.what;
  if (!r.accepted) {
    EXPECT_EQ(written.reason(), "Invalid time (0 to 60 seconds)");
  }
  if (!r.accepted) {
    EXPECT_EQ(std::memcmp(tpl.bytes, before.bytes, c.fileSize), 0) << c.id;
  }

  LevelGrid levels = {};
  ProgramSettings settings;
  settings.seconds = r.seconds;
  PlaneSet planes = {{0xAB}};
  ProgramTemplate filled = before;
  EXPECT_EQ(FillProgram(levels, 1, settings, filled, planes).ok(), r.accepted);
  if (!r.accepted) {
    EXPECT_EQ(std::memcmp(filled.bytes, before.bytes, c.fileSize), 0) << "template untouched";
    EXPECT_EQ(planes[0][0], 0xAB) << "planes untouched";
  }
}

INSTANTIATE_TEST_SUITE_P(
    Limits, SecondsRange,
    ::testing::Combine(::testing::ValuesIn(kCalculators),
                       ::testing::Values(RangeCase{"0", 0, true}, RangeCase{"60", 60, true},
                                         RangeCase{"61", 61, false}, RangeCase{"82", 82, false},
                                         RangeCase{"-1", -1, false},
                                         RangeCase{"3277", 3277, false})));

TEST(Thresholds, OnlyZeroTo767AreAccepted) {
  struct Case {
    int thresholds[4];
    bool valid;
  } cases[] = {{{0, 0, 0, 0}, true},
               {{767, 767, 767, 767}, true},
               {{150, 300, 450, 768}, false},
               {{-1, 300, 450, 600}, false},
               {{150, 300, 9999, 600}, false}};
  for (const Case& k : cases) {
    const Status checked = CheckThresholds(k.thresholds);
    EXPECT_EQ(checked.ok(), k.valid);
    if (!k.valid) {
      EXPECT_EQ(checked.reason(), "Invalid threshold (0 to 767)");
    }
  }
}

TEST(TheTi83Plus, PlanesAndSettingsArePlainBytes) {
  ProgramTemplate tpl = MakeTemplate(kTi83Plus);
  const ProgramTemplate before = tpl;
  PlaneSet planes;
  for (int k = 0; k < kPlaneCount; ++k)
    for (int i = 0; i < kPlaneBytes; ++i) planes[k][i] = static_cast<std::uint8_t>(16 * k + i);
  WritePictureText(planes, tpl);
  for (int k = 0; k < kPlaneCount; ++k)
    EXPECT_EQ(std::memcmp(tpl.bytes + 396 + 768 * k, planes[k], 768), 0) << "plane " << k;
  // The code and the tokens before it stay.
  EXPECT_EQ(std::memcmp(tpl.bytes, before.bytes, 396), 0);
  EXPECT_EQ(tpl.bytes[74], 0xBB);
  EXPECT_EQ(tpl.bytes[75], 0x6D);

  ASSERT_TRUE(WriteTimeEnding(60, tpl));
  const std::uint8_t timed[] = {0x01, 0xB0, 0x04,
                                testing::kTemplateKeyFlag8x};  // 1200 little-endian
  EXPECT_EQ(std::memcmp(tpl.bytes + 3468, timed, 4), 0);
  WriteKeyEnding(true, tpl);
  const std::uint8_t enter[] = {0x00, 0xB0, 0x04, 0x01};
  EXPECT_EQ(std::memcmp(tpl.bytes + 3468, enter, 4), 0);
  WriteKeyEnding(false, tpl);
  EXPECT_EQ(tpl.bytes[3471], testing::kTemplateKeyFlag8x);

  StoreChecksum(tpl);
  std::uint32_t sum = 0;
  for (std::size_t n = 55; n < 3472; ++n) sum += tpl.bytes[n];
  EXPECT_EQ(tpl.bytes[3472] | (tpl.bytes[3473] << 8), sum % 65536);
}

TEST(Calculators, SameSeedGivesBothProgramsTheSamePlanes) {
  LevelGrid levels;
  for (int y = 0; y < kScreenHeight; ++y)
    for (int x = 0; x < kScreenWidth; ++x) levels[y][x] = static_cast<std::uint8_t>((x * y) % 5);
  ProgramSettings settings;
  ProgramTemplate ti83 = MakeTemplate(kTi83), plus = MakeTemplate(kTi83Plus);
  PlaneSet planes83, planes8x;
  ASSERT_TRUE(FillProgram(levels, 77, settings, ti83, planes83));
  ASSERT_TRUE(FillProgram(levels, 77, settings, plus, planes8x));
  for (int k = 0; k < kPlaneCount; ++k)
    for (int i = 0; i < kPlaneBytes; ++i) {
      const std::string hex =
          Text(ti83, kTi83.pictureOffset() + k * kTi83.planeLength() + 2 * i, 2);
      ASSERT_EQ(std::stoi(hex, nullptr, 16), plus.bytes[kTi83Plus.pictureOffset() + 768 * k + i])
          << "plane " << k << " byte " << i;
    }
}

TEST(Calculators, AreFoundByIdAndExtension) {
  EXPECT_EQ(CalculatorById("ti83"), &kTi83);
  EXPECT_EQ(CalculatorById("ti83plus"), &kTi83Plus);
  EXPECT_EQ(CalculatorById("ti84"), nullptr);
  EXPECT_EQ(CalculatorByExtension("83p"), &kTi83);
  EXPECT_EQ(CalculatorByExtension("8xp"), &kTi83Plus);
  EXPECT_EQ(CalculatorByExtension("8XP"), &kTi83Plus);
  EXPECT_EQ(CalculatorByExtension("bmp"), nullptr);
  EXPECT_EQ(CalculatorByExtension(""), nullptr);
}

}  // namespace
}  // namespace calcfile
