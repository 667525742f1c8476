// A saved program file read back by libtifiles, an independent reader of TI
// calculator files: each calculator's file, as each model that takes it
// reads it.
#include <gtest/gtest.h>

// The library's headers use C's `restrict`, which C++ spells __restrict.
#define restrict __restrict
#include <tifiles.h>
#undef restrict

#include <cstring>
#include <string>
#include <vector>

#include "calcfile/calcfile.h"
#include "fileio/file_io.h"
#include "test_support.h"

namespace calcfile {
namespace {

using fileio::WriteFileAtomically;

class TiFilesReader : public ::testing::Test {
 protected:
  static void SetUpTestSuite() { tifiles_library_init(); }
  static void TearDownTestSuite() { tifiles_library_exit(); }
};

// One saved file: the calculator, the models whose reader takes it, the
// variable type they see, the program's first bytes, and the settings.
struct SavedCase {
  const char* title;
  const Calculator* calculator;
  std::vector<CalcModel> models;
  int variableType;  // 05h a program, 06h a protected program
  std::vector<std::uint8_t> programStart;
  const char* name;
  bool endByTime;
  bool keyEnter;
};

void PrintTo(const SavedCase& c, std::ostream* os) {
  *os << c.title;
}

class SavedFile : public TiFilesReader, public ::testing::WithParamInterface<SavedCase> {};

TEST_P(SavedFile, IsReadBackWhole) {
  const SavedCase& c = GetParam();
  const Calculator& calculator = *c.calculator;
  LevelGrid levels;
  for (int y = 0; y < kScreenHeight; ++y)
    for (int x = 0; x < kScreenWidth; ++x) levels[y][x] = static_cast<std::uint8_t>((x ^ y) % 5);
  ProgramTemplate tpl = testing::MakeTemplate(calculator);
  ProgramSettings settings;
  settings.name = c.name;
  settings.endByTime = c.endByTime;
  settings.seconds = 60;
  settings.keyEnter = c.keyEnter;
  PlaneSet planes;
  ASSERT_TRUE(FillProgram(levels, 1700000000, settings, tpl, planes));

  testing::ScratchDir dir;
  const std::string path = dir.file(std::string(c.name) + "." + std::string(calculator.extension));
  ASSERT_TRUE(WriteFileAtomically(path, tpl.bytes, tpl.size()));
  ASSERT_EQ(testing::ReadFileBytes(path).size(), calculator.fileSize);

  for (CalcModel model : c.models) {
    FileContent* content = tifiles_content_create_regular(model);
    ASSERT_NE(content, nullptr);
    ASSERT_EQ(tifiles_file_read_regular(path.c_str(), content), 0);
    ASSERT_EQ(content->num_entries, 1u);
    const VarEntry* entry = content->entries[0];
    EXPECT_EQ(entry->type, c.variableType);
    EXPECT_STREQ(entry->name, c.name);
    EXPECT_EQ(entry->attr, ATTRB_NONE) << "in RAM, not archived";
    // The variable data: the program length word, then the program.
    EXPECT_EQ(entry->size, calculator.fileSize - 2 - calculator.programLengthOffset());
    EXPECT_EQ(entry->data[0] | (entry->data[1] << 8), entry->size - 2);
    for (std::size_t i = 0; i < c.programStart.size(); ++i)
      EXPECT_EQ(entry->data[2 + i], c.programStart[i]) << "program byte " << i;
    // The picture as the save laid it out: hexadecimal text or plane bytes.
    const std::size_t pictureAt = calculator.pictureOffset() - calculator.programLengthOffset();
    EXPECT_EQ(std::memcmp(entry->data + pictureAt, tpl.bytes + calculator.pictureOffset(),
                          kPlaneCount * calculator.planeLength()),
              0);
    // A checksum mismatch is only a warning for the reader, so compare here.
    EXPECT_EQ(content->checksum, content->stored_checksum);
    const std::size_t sum = calculator.checksumOffset();
    EXPECT_EQ(content->stored_checksum, tpl.bytes[sum] | (tpl.bytes[sum + 1] << 8));
    tifiles_content_delete_regular(content);
  }
}

// The TI-83 Plus family's file is the protected program with the compiled
// code's tokens in front, read as a TI-83 Plus or a TI-84 Plus file.
const std::vector<CalcModel> kTi83Models = {CALC_TI83};
const std::vector<CalcModel> kPlusModels = {CALC_TI83P, CALC_TI84P};
const std::vector<std::uint8_t> kCompiledTokens = {0xBB, 0x6D};

INSTANTIATE_TEST_SUITE_P(
    Saves, SavedFile,
    ::testing::Values(
        SavedCase{"Ti83Time", &kTi83, kTi83Models, 0x05, {}, "PIC", true, true},
        SavedCase{"Ti83Enter", &kTi83, kTi83Models, 0x05, {}, "ZPICTURE", false, true},
        SavedCase{"Ti83Clear", &kTi83, kTi83Models, 0x05, {}, "A1", false, false},
        SavedCase{"PlusTime", &kTi83Plus, kPlusModels, 0x06, kCompiledTokens, "PIC", true, true},
        SavedCase{"PlusEnter", &kTi83Plus, kPlusModels, 0x06, kCompiledTokens, "ZPICTURE", false,
                  true},
        SavedCase{"PlusClear", &kTi83Plus, kPlusModels, 0x06, kCompiledTokens, "A1", false, false}),
    [](const auto& info) { return std::string(info.param.title); });

}  // namespace
}  // namespace calcfile
