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
#include "test_support.h"

namespace calcfile {
namespace {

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
  ProgramTemplate tpl = testing::MakeTemplate();
  ProgramSettings settings;
  settings.name = GetParam().name;
  settings.endByTime = GetParam().endByTime;
  settings.seconds = 60;
  settings.keyEnter = GetParam().keyEnter;
  PlaneSet planes;
  FillProgram(levels, 1700000000, settings, tpl, planes);

  testing::ScratchDir dir;
  const std::string path = dir.file(std::string(GetParam().name) + ".83p");
  ASSERT_TRUE(WriteFileAtomically(path, tpl.bytes, kFileSize));
  ASSERT_EQ(testing::ReadFileBytes(path).size(), kFileSize);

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
  EXPECT_EQ(entry->size, kFileSize - 72);
  EXPECT_EQ(std::memcmp(entry->data + 2 + (kPictureOffset - 72), tpl.bytes + kPictureOffset,
                        4 * kPictureRegionLength),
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

}  // namespace
}  // namespace calcfile
