// A saved program file read back by libtifiles, an independent reader of TI
// calculator files.
#include <gtest/gtest.h>

// The library's headers use C's `restrict`, which C++ spells __restrict.
#define restrict __restrict
#include <tifiles.h>
#undef restrict

#include <cstring>
#include <string>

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

struct SavedCase {
  const char* name;
  bool endByTime;
  bool keyEnter;
};

void PrintTo(const SavedCase& c, std::ostream* os) {
  *os << c.name;
}

class SavedFile : public TiFilesReader, public ::testing::WithParamInterface<SavedCase> {};

TEST_P(SavedFile, IsAValidTi83Program) {
  LevelGrid levels;
  for (int y = 0; y < kScreenHeight; ++y)
    for (int x = 0; x < kScreenWidth; ++x) levels[y][x] = static_cast<std::uint8_t>((x ^ y) % 5);
  ProgramTemplate tpl = testing::MakeTemplate(kTi83);
  ProgramSettings settings;
  settings.name = GetParam().name;
  settings.endByTime = GetParam().endByTime;
  settings.seconds = 60;
  settings.keyEnter = GetParam().keyEnter;
  PlaneSet planes;
  ASSERT_TRUE(FillProgram(levels, 1700000000, settings, tpl, planes));

  testing::ScratchDir dir;
  const std::string path = dir.file(std::string(GetParam().name) + ".83p");
  ASSERT_TRUE(WriteFileAtomically(path, tpl.bytes, kTi83.fileSize));
  ASSERT_EQ(testing::ReadFileBytes(path).size(), kTi83.fileSize);

  FileContent* content = tifiles_content_create_regular(CALC_TI83);
  ASSERT_NE(content, nullptr);
  ASSERT_EQ(tifiles_file_read_regular(path.c_str(), content), 0);
  EXPECT_EQ(content->model, CALC_TI83);
  ASSERT_EQ(content->num_entries, 1u);
  const VarEntry* entry = content->entries[0];
  EXPECT_EQ(entry->type, 0x05) << "a program";
  EXPECT_STREQ(entry->name, GetParam().name);
  // The reader's size is the variable data: the program length word and
  // the 6499 program bytes.
  EXPECT_EQ(entry->size, kTi83.fileSize - 72);
  EXPECT_EQ(std::memcmp(entry->data + 2 + (kTi83.pictureOffset() - 72),
                        tpl.bytes + kTi83.pictureOffset(), 4 * kTi83.planeLength()),
            0);
  // A checksum mismatch is only a warning for the reader, so compare here.
  EXPECT_EQ(content->checksum, content->stored_checksum);
  EXPECT_EQ(content->stored_checksum, tpl.bytes[6571] | (tpl.bytes[6572] << 8));
  tifiles_content_delete_regular(content);
}

INSTANTIATE_TEST_SUITE_P(Saves, SavedFile,
                         ::testing::Values(SavedCase{"PIC", true, true},
                                           SavedCase{"ZPICTURE", false, true},
                                           SavedCase{"A1", false, false}));

// The TI-83 Plus family's file: libtifiles reads it as a TI-83 Plus or TI-84
// Plus file, the protected program with the compiled code's tokens in front.
class SavedPlusFile : public TiFilesReader, public ::testing::WithParamInterface<SavedCase> {};

TEST_P(SavedPlusFile, IsAValidTi83PlusProgram) {
  LevelGrid levels;
  for (int y = 0; y < kScreenHeight; ++y)
    for (int x = 0; x < kScreenWidth; ++x) levels[y][x] = static_cast<std::uint8_t>((x + y) % 5);
  ProgramTemplate tpl = testing::MakeTemplate(kTi83Plus);
  ProgramSettings settings;
  settings.name = GetParam().name;
  settings.endByTime = GetParam().endByTime;
  settings.seconds = 60;
  settings.keyEnter = GetParam().keyEnter;
  PlaneSet planes;
  ASSERT_TRUE(FillProgram(levels, 1700000000, settings, tpl, planes));

  testing::ScratchDir dir;
  const std::string path = dir.file(std::string(GetParam().name) + ".8xp");
  ASSERT_TRUE(WriteFileAtomically(path, tpl.bytes, tpl.size()));
  ASSERT_EQ(testing::ReadFileBytes(path).size(), kTi83Plus.fileSize);

  for (CalcModel model : {CALC_TI83P, CALC_TI84P}) {
    FileContent* content = tifiles_content_create_regular(model);
    ASSERT_NE(content, nullptr);
    ASSERT_EQ(tifiles_file_read_regular(path.c_str(), content), 0);
    ASSERT_EQ(content->num_entries, 1u);
    const VarEntry* entry = content->entries[0];
    EXPECT_EQ(entry->type, 0x06) << "a protected program";
    EXPECT_STREQ(entry->name, GetParam().name);
    EXPECT_EQ(entry->attr, ATTRB_NONE) << "in RAM, not archived";
    // The variable data: the program length word, BB 6D, code, planes, settings.
    EXPECT_EQ(entry->size, kTi83Plus.fileSize - 2 - kTi83Plus.programLengthOffset());
    EXPECT_EQ(entry->data[0] | (entry->data[1] << 8), entry->size - 2);
    EXPECT_EQ(entry->data[2], 0xBB);
    EXPECT_EQ(entry->data[3], 0x6D);
    const std::size_t planesAt = kTi83Plus.pictureOffset() - kTi83Plus.programLengthOffset();
    for (int k = 0; k < kPlaneCount; ++k)
      EXPECT_EQ(std::memcmp(entry->data + planesAt + kPlaneBytes * k, planes[k], kPlaneBytes), 0);
    EXPECT_EQ(content->checksum, content->stored_checksum);
    const std::size_t sum = kTi83Plus.checksumOffset();
    EXPECT_EQ(content->stored_checksum, tpl.bytes[sum] | (tpl.bytes[sum + 1] << 8));
    tifiles_content_delete_regular(content);
  }
}

INSTANTIATE_TEST_SUITE_P(Saves, SavedPlusFile,
                         ::testing::Values(SavedCase{"PIC", true, true},
                                           SavedCase{"ZPICTURE", false, true},
                                           SavedCase{"A1", false, false}));

}  // namespace
}  // namespace calcfile
