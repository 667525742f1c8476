// Loading a .83p file and decoding its hexadecimal text like `Send(9prgm`.
#include "ti83model/hexloader.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <fstream>
#include <functional>
#include <string>
#include <vector>

#include "model_support.h"
#include "ti83model/calculator.h"

namespace ti83 {
namespace {

using testing::ProgramFile;
using testing::Tokens;

// ---- Decoding the program text -----------------------------------------------------

struct DecodeCase {
  // Names the row in failure messages, as the rows have no test names of their own.
  const char* what;
  const char* text;                // '\n' newline token, '$' End token
  std::vector<std::uint8_t> code;  // the decoded bytes, when accepted
  const char* error;               // part of the message, when refused
};

class Decode : public ::testing::TestWithParam<DecodeCase> {};

// The text is wrapped in an otherwise correct file, so only the text can cause a refusal. A null
// error means that the decoded bytes must equal code; otherwise the reason must contain error and
// no program may remain.
TEST_P(Decode, AcceptsOrRefusesTheText) {
  const DecodeCase& c = GetParam();
  Calculator calc;
  const calcfile::Status loaded = calc.LoadProgramFile(ProgramFile(Tokens(c.text)));
  if (c.error == nullptr) {
    ASSERT_TRUE(loaded) << c.what << ": " << loaded.reason();
    EXPECT_EQ(calc.Program(), c.code) << c.what;
  } else {
    ASSERT_FALSE(loaded) << c.what;
    EXPECT_NE(loaded.reason().find(c.error), std::string::npos)
        << c.what << ": " << loaded.reason();
    EXPECT_TRUE(calc.Program().empty());
  }
}

const char kTrailer[] = "\n$\n0000\n$";

// Newlines may stand between bytes, even two in a row, but not inside one. Decoding stops at the
// first End, while the trailer must close the text: C9$00 and then the trailer gives the single
// byte C9, but C9 after the trailer is refused. G is refused as 47h, one past F at 46h, and a
// trailer alone is well formed yet holds no code.
INSTANTIATE_TEST_SUITE_P(
    Table, Decode,
    ::testing::Values(
        DecodeCase{"one byte", "C9\n$\n0000\n$", {0xC9}, nullptr},
        DecodeCase{"lines of bytes",
                   "3E01\nD310\n\nC9\n$\n0000\n$",
                   {0x3E, 0x01, 0xD3, 0x10, 0xC9},
                   nullptr},
        DecodeCase{"all digits",
                   "0123456789ABCDEF\n$\n0000\n$",
                   {0x01, 0x23, 0x45, 0x67, 0x89, 0xAB, 0xCD, 0xEF},
                   nullptr},
        DecodeCase{"stops at the first End", "C9$00\n$\n0000\n$", {0xC9}, nullptr},
        DecodeCase{"odd digit count", "C9C$\n$\n0000\n$", {}, "odd number of hex digits"},
        DecodeCase{"newline inside a byte", "C\n9\n$\n0000\n$", {}, "newline splits a byte"},
        DecodeCase{"lower-case digit", "c9\n$\n0000\n$", {}, "bad token 63h"},
        DecodeCase{"letter past F", "C9G0\n$\n0000\n$", {}, "bad token 47h"},
        DecodeCase{"space", "C9 \n$\n0000\n$", {}, "bad token 20h"},
        DecodeCase{"no trailer", "C9", {}, "trailer"},
        DecodeCase{"trailer without its last End", "C9\n$\n0000\n", {}, "trailer"},
        DecodeCase{"bytes after the trailer", "C9\n$\n0000\n$C9", {}, "trailer"},
        DecodeCase{"trailer only", "\n$\n0000\n$", {}, "no code"}));

// ---- The file around it ----------------------------------------------------------------

struct FileCase {
  const char* what;
  std::function<void(std::vector<std::uint8_t>&)> change;
  const char* error;  // nullptr: still accepted
};

class File : public ::testing::TestWithParam<FileCase> {};

// Each row but the first makes one change to a file that loads, as the row called unchanged
// confirms, so the reason given must come from that change.
TEST_P(File, ChecksTheLayout) {
  const FileCase& c = GetParam();
  std::vector<std::uint8_t> file = ProgramFile(Tokens(std::string("C9") + kTrailer));
  c.change(file);
  Calculator calc;
  const calcfile::Status loaded = calc.LoadProgramFile(file);
  if (c.error == nullptr) {
    EXPECT_TRUE(loaded) << c.what << ": " << loaded.reason();
  } else {
    ASSERT_FALSE(loaded) << c.what;
    EXPECT_NE(loaded.reason().find(c.error), std::string::npos)
        << c.what << ": " << loaded.reason();
  }
}

// Without a new checksum a changed byte could be refused for the checksum, and the check that the
// row is about would go untested. The two checksum rows at the end leave this call out for that
// reason.
void Fix(std::vector<std::uint8_t>& f) {
  testing::FixChecksum(f);
}

// Offsets used below: header length at 0x37, data length at 0x39, type at 0x3B, eight name bytes
// from 0x3C, the data length again at 0x44, the program length at 0x46 and the tokens from 0x48.
INSTANTIATE_TEST_SUITE_P(
    Table, File,
    ::testing::Values(
        FileCase{"unchanged", [](auto&) {}, nullptr},
        FileCase{"protected program",
                 [](auto& f) {
                   f[0x3B] = 0x06;
                   Fix(f);
                 },
                 nullptr},
        FileCase{"eight-letter name",
                 [](auto& f) {
                   // Eight letters fill 0x3C to 0x43 and leave no room for a closing zero, so the
                   // size of the field has to end the name.
                   for (int i = 0; i < 8; ++i) f[0x3C + i] = 'Z';
                   Fix(f);
                 },
                 nullptr},
        FileCase{"bad signature", [](auto& f) { f[4] = '2'; }, "signature"},
        FileCase{"truncated", [](auto& f) { f.resize(60); }, "too short"},
        FileCase{"one byte more", [](auto& f) { f.push_back(0); }, "data section length"},
        FileCase{"header length 12",
                 [](auto& f) {
                   // The right value is 11: two bytes of data length, one of type and eight of
                   // name.
                   f[0x37] = 12;
                   Fix(f);
                 },
                 "header length"},
        FileCase{"picture variable",
                 [](auto& f) {
                   f[0x3B] = 0x07;
                   Fix(f);
                 },
                 "not a program"},
        FileCase{"program length off",
                 [](auto& f) {
                   // C9 and the trailer make 11 tokens, so the length drops from 11 to 10 and no
                   // longer agrees with the data length.
                   f[0x46] -= 1;
                   Fix(f);
                 },
                 "program length"},
        FileCase{"data lengths differ",
                 [](auto& f) {
                   // Only the second copy of the data length changes, so it is one more than the
                   // copy at 0x39.
                   f[0x44] += 1;
                   Fix(f);
                 },
                 "differ"},
        FileCase{"lower-case name",
                 [](auto& f) {
                   f[0x3D] = 'e';
                   Fix(f);
                 },
                 "invalid character"},
        FileCase{"name starts with a digit",
                 [](auto& f) {
                   f[0x3C] = '1';
                   Fix(f);
                 },
                 "invalid character"},
        FileCase{"empty name",
                 [](auto& f) {
                   // A zero ends the name, so one in the first byte makes it empty whatever
                   // follows.
                   f[0x3C] = 0;
                   Fix(f);
                 },
                 "name"},
        FileCase{"checksum off by one", [](auto& f) { f[f.size() - 2] ^= 1; }, "checksum"},
        FileCase{"changed program byte", [](auto& f) { f[0x48] = '8'; }, "checksum"}));

TEST(Load, RefusedFileLeavesNoProgramToRun) {
  Calculator calc;
  // This load has to work, or the test would prove nothing: the refused second file must also
  // remove the program already there, so that Run reports an error instead of running the old one.
  ASSERT_TRUE(calc.LoadProgramFile(ProgramFile(Tokens(std::string("C9") + kTrailer))));
  EXPECT_FALSE(calc.LoadProgramFile(ProgramFile(Tokens("C9"))));
  const RunResult r = calc.Run(RunOptions{});
  EXPECT_EQ(r.reason, EndReason::Error);
  EXPECT_NE(r.error.find("no program"), std::string::npos);
}

TEST(Load, MissingFileIsReported) {
  Calculator calc;
  const calcfile::Status loaded = calc.LoadProgramPath("/nonexistent/QUORVANE.83p");
  ASSERT_FALSE(loaded);
  EXPECT_NE(loaded.reason().find("cannot open"), std::string::npos);
}

// The loader reads at most one byte more than the largest program file, so a
// folder, an endless device or a huge file are refused at once.
TEST(Load, RefusesWhatNoProgramFileCanBe) {
  const std::string longest = ::testing::TempDir() + "quorvane-longest.83p";
  const std::string tooLong = ::testing::TempDir() + "quorvane-too-long.83p";
  // The temporary stream closes at the end of the statement, so the file is complete before it is
  // loaded. The two sizes lie on either side of the limit: the first gets as far as the signature
  // check, one byte more does not.
  std::ofstream(longest, std::ios::binary) << std::string(kMaxProgramFileBytes, 'x');
  std::ofstream(tooLong, std::ios::binary) << std::string(kMaxProgramFileBytes + 1, 'x');
  const struct {
    std::string path;
    const char* error;
  } cases[] = {
      {"/", "cannot read: Is a directory"},
      {"/dev/zero", "file larger than any program file (65592 bytes)"},
      {tooLong, "file larger than any program file"},
      {longest, "bad signature"},  // read whole, then checked
  };
  for (const auto& c : cases) {
    // A new Calculator for each row keeps the result from depending on the row before.
    Calculator calc;
    const calcfile::Status loaded = calc.LoadProgramPath(c.path);
    ASSERT_FALSE(loaded) << c.path;
    EXPECT_NE(loaded.reason().find(c.error), std::string::npos)
        << c.path << ": " << loaded.reason();
    EXPECT_TRUE(calc.Program().empty());
  }
  std::remove(longest.c_str());
  std::remove(tooLong.c_str());
}

}  // namespace
}  // namespace ti83
