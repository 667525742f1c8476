// The data file lookup order.
#include "fileio/data_files.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>

#include "tests/calcfile/test_support.h"

namespace calcfile {
namespace {

using fileio::DataFolders;
using fileio::DataLookupEnvironment;
using fileio::FindDataFile;

using Folders = std::vector<std::string>;

// One lookup: the environment's three strings and the executable's folder go in, the complete
// folder list comes out. The rows fill the environment in the order configuration folder, home
// folder, colon-separated data folders.
struct FoldersCase {
  const char* what;
  DataLookupEnvironment environment;
  std::string executableFolder;
  Folders expected;
};

// GoogleTest finds this by argument-dependent lookup, so it has to stay in the namespace of
// FoldersCase; a failing row is then shown by its name instead of its raw bytes.
void PrintTo(const FoldersCase& c, std::ostream* os) {
  *os << c.what;
}

class DataFolderOrder : public ::testing::TestWithParam<FoldersCase> {};

// The lists are compared whole, so a wrong order, a missing folder and an extra one such as "."
// fail alike.
TEST_P(DataFolderOrder, UserThenExecutableThenInstalledNeverTheCurrentFolder) {
  const FoldersCase& c = GetParam();
  EXPECT_EQ(DataFolders(c.executableFolder, c.environment), c.expected);
}

// In the first row "/a:/b/" is split at the colon and the closing slash is not doubled, which
// gives "/a/quorvane" and "/b/quorvane". In the last row the empty executable folder drops both
// entries built from it, and the missing home drops the user's.
INSTANTIATE_TEST_SUITE_P(
    Environments, DataFolderOrder,
    ::testing::Values(
        FoldersCase{"all set",
                    {"/cfg", "/home/u", "/a:/b/"},
                    "/opt/q/bin",
                    {"/cfg/Quorvane", "/opt/q/bin", "/opt/q/bin/../share/quorvane", "/a/quorvane",
                     "/b/quorvane"}},
        FoldersCase{"nothing set: ~/.config and the standard data folders",
                    {"", "/home/u", ""},
                    "/usr/bin",
                    {"/home/u/.config/Quorvane", "/usr/bin", "/usr/bin/../share/quorvane",
                     "/usr/local/share/quorvane", "/usr/share/quorvane"}},
        FoldersCase{
            "relative and empty entries are ignored",
            {"cfg", "/home/u", "rel::/c"},
            "/usr/bin",
            {"/home/u/.config/Quorvane", "/usr/bin", "/usr/bin/../share/quorvane", "/c/quorvane"}},
        FoldersCase{
            "no home and an unknown executable folder", {"", "", "/d"}, "", {"/d/quorvane"}}));

TEST(FindDataFile, FirstFolderThatHoldsTheFileWins) {
  testing::ScratchDir dir;
  std::filesystem::create_directories(dir.path() / "a");
  std::filesystem::create_directories(dir.path() / "b/config.dat");  // a folder is no file
  std::filesystem::create_directories(dir.path() / "c");
  const Folders folders = {dir.file("a"), dir.file("b"), dir.file("c")};
  // An empty string is the answer for "not found": a is empty, b holds a folder of that name, c is
  // empty.
  EXPECT_EQ(FindDataFile("config.dat", folders), "");

  // The file goes into the last folder first, so finding it there means passing over both a and
  // the folder in b; the copy added to a afterwards has to win over it.
  testing::WriteFileBytes(dir.file("c/config.dat"), {1});
  EXPECT_EQ(FindDataFile("config.dat", folders), dir.file("c/config.dat"));
  testing::WriteFileBytes(dir.file("a/config.dat"), {1});
  EXPECT_EQ(FindDataFile("config.dat", folders), dir.file("a/config.dat"));
}

}  // namespace
}  // namespace calcfile
