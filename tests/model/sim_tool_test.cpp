// quorvane-sim run as a user runs it: on program files written to a scratch
// folder, checking its exit status, its report and its picture.
#include <gtest/gtest.h>
#include <sys/wait.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "model_support.h"

namespace ti83 {
namespace {

namespace fs = std::filesystem;

// Runs the quorvane-sim executable through the shell and checks its exit status, its printed text
// and the files it leaves. A test makes a ScratchFolder, has WriteProgram put an assembled program
// in it, and passes that path to RunTool, which returns the status and the output. The folder and
// its contents go when the object is destroyed, so it has to outlive every run that uses its
// paths. Two tables cover ordinary runs and refused numbers, and the last tests look at the PNG
// file and at how the tool treats files that already exist.
class ScratchFolder {
 public:
  ScratchFolder() {
    std::string pattern = (fs::temp_directory_path() / "quorvane-sim-XXXXXX").string();
    // mkdtemp writes the chosen name over the X's in place, so it needs the string's own writable
    // buffer, and pattern then holds the real path. An empty path_ records that no folder was
    // made.
    path_ = mkdtemp(pattern.data()) ? pattern : "";
  }
  ~ScratchFolder() {
    // With an error_code, remove_all reports a failed removal there instead of throwing a
    // filesystem_error out of the destructor.
    std::error_code ignored;
    if (!path_.empty()) fs::remove_all(path_, ignored);
  }
  std::string File(const std::string& name) const { return path_ + "/" + name; }

 private:
  std::string path_;
};

struct ToolRun {
  // Stays -1 when the tool could not be started or did not exit normally. No case expects that
  // value, so such a run cannot pass for a real exit status.
  int status = -1;
  std::string output;
};

ToolRun RunTool(const std::string& arguments) {
  ToolRun run;
  // The shell parses the arguments, so a case can quote a blank or empty value. Standard error is
  // joined to standard output, which lets one search find both reports and error messages.
  const std::string command = std::string(QUORVANE_SIM) + " " + arguments + " 2>&1";
  FILE* pipe = popen(command.c_str(), "r");
  if (pipe == nullptr) return run;
  char buffer[4096];
  std::size_t n;
  while ((n = fread(buffer, 1, sizeof buffer, pipe)) > 0) run.output.append(buffer, n);
  const int status = pclose(pipe);
  // pclose returns a wait status, not an exit code, so the code is taken out only after a normal
  // exit.
  run.status = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
  return run;
}

// Test programs named plus... are for the TI-83 Plus family: a .8xp file.
std::string WriteProgram(const ScratchFolder& folder, const std::string& program) {
  // Searching backwards from position 0 can match only at the start, which makes this a prefix
  // test: "plusclean" matches, and a name with "plus" further in does not.
  const bool plus = program.rfind("plus", 0) == 0;
  const std::string path = folder.File(program + (plus ? ".8xp" : ".83p"));
  const std::vector<std::uint8_t> code = testing::AssembledProgram(program);
  // The two families get different contents as well as different extensions: compiled code for a
  // .8xp file, and the code spelled out as hex tokens for a .83p file.
  const std::vector<std::uint8_t> file = plus ? testing::PlusProgramFile(testing::AsmCompiled(code))
                                              : testing::ProgramFile(testing::HexTokens(code));
  // The stream is a temporary, so it is flushed and closed at the end of this statement, before
  // the tool opens the file.
  std::ofstream(path, std::ios::binary)
      .write(reinterpret_cast<const char*>(file.data()), static_cast<std::streamsize>(file.size()));
  return path;
}

struct ToolCase {
  const char* what;
  const char* program;  // nullptr: no file
  // Placed before the program's path. Without --calculator a .8xp file runs as on a TI-83 Plus,
  // while --15mhz or --lcd-waits double makes it a TI-84 Plus. Naming ti83plus together with
  // --15mhz or --lcd-waits is refused.
  const char* arguments;
  // 0 for a run without problems or for the help text, 1 when the program ran but the report has
  // something against it, 2 when the tool refuses its arguments or cannot read the file.
  int status;
  std::vector<const char*> output;  // each must appear in the output
};

class SimTool : public ::testing::TestWithParam<ToolCase> {};

TEST_P(SimTool, ReportsTheRun) {
  const ToolCase& c = GetParam();
  ScratchFolder folder;
  // Without a program the command just ends in a blank, which the shell drops. Cases about missing
  // or unreadable files give their path in the arguments instead.
  const std::string file = c.program ? WriteProgram(folder, c.program) : "";
  const ToolRun run = RunTool(std::string(c.arguments) + " " + file);
  EXPECT_EQ(run.status, c.status) << c.what << "\n" << run.output;
  for (const char* part : c.output)
    EXPECT_NE(run.output.find(part), std::string::npos) << c.what << ": no \"" << part << "\"\n"
                                                        << run.output;
}

// The figures follow from the 6 MHz clock. Four planes of 121,276 T-states make a cycle of
// 485,104, or 12.37 Hz, while 25 cycles a second allow 6,000,000 / 100 = 60,000 per plane. The 39
// periods hold 9 whole cycles of four. A limit of 0.01 s is 60,000 T-states, and the text "at
// 60,0" leaves room for the last instruction to run past it. Enter at 0.005 s is 30,000. Ten LCD
// wait states widen the tightest gap from 85 to 95.
INSTANTIATE_TEST_SUITE_P(
    Table, SimTool,
    ::testing::Values(
        // Planes too slow for 25 grey cycles a second: a problem, and a fault.
        ToolCase{"grey planes",
                 "grey",
                 "",
                 1,
                 {"ended:         returned", "121,276 T-states over 39 periods",
                  "grey cycle:    12.37 Hz of real time",
                  "25.000% 25.000% 25.000% 25.000% over 9 whole cycles",
                  "plane period max 121,276 <= 60,000 T-states (25 grey cycles a second): MISSED",
                  "equal within 1%: met",
                  "problem:       a plane takes up to 121,276 T-states, over the 60,000 of 25 grey "
                  "cycles a second"}},
        ToolCase{"LCD too fast", "fastlcd", "", 1, {"2 accesses too soon", "screen not cleared"}},
        ToolCase{"never ends",
                 "forever",
                 "--seconds 0.01",
                 1,
                 {"never ended", "at 60,0", "fewer than two"}},
        ToolCase{"Enter ends the wait",
                 "keywait",
                 "--key enter 0.005",
                 0,
                 {"enter at 0.005 s", "returned at 30,"}},
        ToolCase{"stray write", "stray", "", 1, {"stray writes:  3", "42h to 8000h by 9329h"}},
        ToolCase{"ROM call", "romcall", "", 1, {"unsupported ROM call to 4755h (_ClrLCDFull)"}},
        ToolCase{"help", nullptr, "--help", 0, {"Usage: quorvane-sim"}},
        ToolCase{"no file", nullptr, "", 2, {"no program file given"}},
        ToolCase{"unknown key", "clean", "--key on 1", 2, {"unknown key: on"}},
        ToolCase{"missing file", nullptr, "/nonexistent/A.83p", 2, {"cannot open"}},
        ToolCase{"a folder", nullptr, "/", 2, {"/: cannot read: Is a directory"}},
        ToolCase{"an endless device",
                 nullptr,
                 "/dev/zero",
                 2,
                 {"/dev/zero: file larger than any program file (65592 bytes)"}},
        ToolCase{
            "fastest timer", "forever", "--timer-hz 100000 --seconds 0.01", 1, {"never ended"}},
        ToolCase{"scientific notation", "forever", "--seconds 3600e-6", 1, {"never ended"}},
        ToolCase{"TI-83 Plus file",
                 "plusclean",
                 "",
                 0,
                 {"at 9D95h", "calculator:    TI-83 Plus, 6 MHz", "1584 calls of 000Bh",
                  "port07=41h (found 41h)", "problems:      none"}},
        ToolCase{
            "TI-84 Plus at 15 MHz",
            "plusclean",
            "--15mhz",
            0,
            {"TI-84 Plus, started at 15 MHz", "port20=01h (found 01h)", "problems:      none"}},
        ToolCase{"fixed delay at 15 MHz", "plusdelay", "--15mhz", 1, {"accesses too soon"}},
        ToolCase{"doubled LCD wait states",
                 "plusdelay",
                 "--lcd-waits double",
                 0,
                 {"calculator:    TI-84 Plus, started at 6 MHz",
                  "LCD delay 28h 4Bh 5Bh 73h (10 wait states at 6 MHz)", "tightest gap 95 T-states",
                  "problems:      none"}},
        ToolCase{"no LCD wait states",
                 "plusdelay",
                 "--calculator ti84plus --lcd-waits off",
                 0,
                 {"(0 wait states at 6 MHz)", "tightest gap 85 T-states"}},
        ToolCase{"LCD wait states on a TI-83 Plus",
                 "plusclean",
                 "--calculator ti83plus --lcd-waits os",
                 2,
                 {"--lcd-waits needs --calculator ti84plus"}},
        ToolCase{"unknown LCD wait setting",
                 "plusclean",
                 "--lcd-waits half",
                 2,
                 {"--lcd-waits must be os, double or off, not 'half'"}},
        ToolCase{"crystal timer left running",
                 "plustimer",
                 "--calculator ti84plus",
                 1,
                 {"timers 45h/01h 00h/00h 00h/00h (found 00h/00h)",
                  "problem:       crystal timer 1 (port 30h) is 45h, not 00h as found"}},
        ToolCase{"fixed delay, slow LCD", "plusdelay", "--slow-lcd", 1, {"LCD gap 120 T-states"}},
        ToolCase{"port 20 on a TI-83 Plus",
                 "plusspeed",
                 "",
                 1,
                 {"1 writes to ports this calculator lacks"}},
        ToolCase{"a .8xp file on a TI-83",
                 "plusclean",
                 "--calculator ti83",
                 2,
                 {"a .8xp program does not run on the TI-83"}},
        ToolCase{"15 MHz on a TI-83 Plus",
                 "plusclean",
                 "--calculator ti83plus --15mhz",
                 2,
                 {"--15mhz needs --calculator ti84plus"}},
        ToolCase{"unknown calculator", "clean", "--calculator ti85", 2, {"unknown calculator"}}));

// Every number is read with its range; anything else is refused before the
// program is even read.
struct BadNumber {
  // Quotes in these strings are for the shell: ' 5' reaches the tool as a value with a leading
  // blank, and '' as an empty value.
  const char* arguments;
  // Looked for right after the tool's name and a colon. Several cases give only the start of the
  // message, enough to show which option was refused.
  const char* message;
};

class SimToolRefuses : public ::testing::TestWithParam<BadNumber> {};

TEST_P(SimToolRefuses, ABadNumber) {
  ScratchFolder folder;
  // The program is a good one, so the bad number is the only reason left for status 2.
  const std::string file = WriteProgram(folder, "clean");
  const ToolRun run = RunTool(std::string(GetParam().arguments) + " " + file);
  EXPECT_EQ(run.status, 2) << run.output;
  EXPECT_NE(run.output.find(std::string("quorvane-sim: ") + GetParam().message), std::string::npos)
      << run.output;
  // The wording every tool gives bad arguments.
  EXPECT_NE(run.output.find("\nTry 'quorvane-sim --help' for more information.\n"),
            std::string::npos)
      << run.output;
  // The report of a run has an "ended:" line, so its absence shows that the program was not run.
  EXPECT_EQ(run.output.find("ended:"), std::string::npos) << run.output;
}

// The values fail in different ways. 1e20 and 1e300 are finite but out of range, and NaN compares
// false with both limits, so a plain "too small or too large" test would let it through. 0x10
// would be 16, inside the range, and is refused for its form. 60.5 and 2.5 are in range but not
// whole, and a scale of 0 or 33 lies one step outside 1 to 32.
INSTANTIATE_TEST_SUITE_P(
    Table, SimToolRefuses,
    ::testing::Values(
        BadNumber{"--bogus", "unknown option '--bogus'"},
        BadNumber{"--seconds inf", "--seconds must be a number from 0 to 3600, not 'inf'"},
        BadNumber{"--seconds 1e300", "--seconds must be a number from 0 to 3600, not '1e300'"},
        BadNumber{"--seconds 1e20", "--seconds must be a number from 0 to 3600, not '1e20'"},
        BadNumber{"--seconds nan", "--seconds must be"},
        BadNumber{"--seconds -1", "--seconds must be"},
        BadNumber{"--seconds ' 5'", "--seconds must be"},
        BadNumber{"--seconds 0x10", "--seconds must be"},
        BadNumber{"--seconds ''", "--seconds must be"},
        BadNumber{"--timer-hz 1e12", "--timer-hz must be a number from 0 to 100000"},
        BadNumber{"--timer-hz 1e300", "--timer-hz must be"},
        BadNumber{"--lcd-gap 1e20", "--lcd-gap must be a whole number from 0 to 100000"},
        BadNumber{"--lcd-gap 60.5", "--lcd-gap must be a whole number"},
        BadNumber{"--key enter 1e300", "--key must be a number from 0 to 3600, not '1e300'"},
        BadNumber{"--key enter -inf", "--key must be"},
        BadNumber{"--key-hold 1e300", "--key-hold must be a number from 0 to 3600"},
        BadNumber{"--window 0 1e300", "--window must be a number from 0 to 3600, not '1e300'"},
        BadNumber{"--window nan 1", "--window must be"},
        BadNumber{"--scale 0", "--scale must be a whole number from 1 to 32, not '0'"},
        BadNumber{"--scale 2.5", "--scale must be a whole number"},
        BadNumber{"--scale 33", "--scale must be"},
        BadNumber{"--png ''", "--png needs a file name, not an empty value"}));

// Reads width and height from a PNG's header chunk.
bool PngSize(const std::string& path, unsigned* width, unsigned* height) {
  std::ifstream in(path, std::ios::binary);
  std::vector<unsigned char> b((std::istreambuf_iterator<char>(in)), {});
  const unsigned char signature[8] = {0x89, 'P', 'N', 'G', 0x0D, 0x0A, 0x1A, 0x0A};
  // The 24 bytes are the signature (8), the chunk's length (4) and type (4), then width and height
  // at offsets 16 and 20, each 4 bytes with the highest first. A width of 192 is stored as 00 00
  // 00 C0. A shorter file or another signature returns false and leaves both outputs alone.
  if (b.size() < 24 || !std::equal(signature, signature + 8, b.begin())) return false;
  *width = b[16] << 24 | b[17] << 16 | b[18] << 8 | b[19];
  *height = b[20] << 24 | b[21] << 16 | b[22] << 8 | b[23];
  return true;
}

TEST(SimToolPicture, IsWrittenAtTheChosenScale) {
  ScratchFolder folder;
  const std::string file = WriteProgram(folder, "grey");
  const std::string png = folder.File("screen.png");
  const ToolRun run = RunTool("--png " + png + " --scale 2 " + file);
  ASSERT_EQ(run.status, 1) << run.output;  // the test program's planes miss 25 Hz
  EXPECT_NE(run.output.find("picture:       " + png), std::string::npos) << run.output;
  unsigned w = 0, h = 0;
  ASSERT_TRUE(PngSize(png, &w, &h));
  // The screen is 96 by 64 pixels, so a scale of 2 gives 192 by 128.
  EXPECT_EQ(w, 192u);
  EXPECT_EQ(h, 128u);
}

std::vector<char> FileBytes(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  // A file that cannot be opened gives an empty vector, which differs from the bytes of any
  // program or picture compared here.
  return {std::istreambuf_iterator<char>(in), {}};
}

// The picture is never written over the program, however the two are named.
TEST(SimToolPicture, NeverReplacesTheProgram) {
  ScratchFolder folder;
  const std::string file = WriteProgram(folder, "grey");
  const std::vector<char> program = FileBytes(file);
  fs::create_symlink(file, folder.File("link.png"));
  // Only the first name equals the program's path as text. The "./" spelling and the symbolic link
  // reach the same file by other names, so comparing the two strings would not be enough to pass.
  for (const std::string& png : {file, folder.File("./grey.83p"), folder.File("link.png")}) {
    SCOPED_TRACE(png);
    const ToolRun run = RunTool("--png " + png + " " + file);
    EXPECT_EQ(run.status, 2) << run.output;
    EXPECT_NE(run.output.find("is the same file as the program file"), std::string::npos)
        << run.output;
    // Checked after each attempt, since status 2 and the right message alone would not show that
    // the file was left untouched.
    EXPECT_EQ(FileBytes(file), program);
  }
}

// A disk that fills up part-way (a file size limit, its signal ignored): the
// picture already there stays whole and no temporary file is left.
TEST(SimToolPicture, AFailedWriteKeepsTheOldPicture) {
  ScratchFolder folder;
  const std::string file = WriteProgram(folder, "grey");
  const std::string png = folder.File("screen.png");
  std::ofstream(png, std::ios::binary) << "old picture";
  // An ignored signal stays ignored across exec, so writing past the limit fails with an error the
  // tool can report instead of ending the process. The limit is 8 blocks, a few kilobytes. exec
  // puts the tool in the shell's place, so the status read below is the tool's own. RunTool cannot
  // be used because it puts the tool's name first in the command.
  const std::string command = "trap '' XFSZ; ulimit -f 8; exec " + std::string(QUORVANE_SIM) +
                              " --png " + png + " " + file + " 2>&1";
  FILE* pipe = popen(command.c_str(), "r");
  ASSERT_NE(pipe, nullptr);
  std::string output;
  char buffer[4096];
  for (std::size_t n; (n = fread(buffer, 1, sizeof buffer, pipe)) > 0;) output.append(buffer, n);
  const int status = pclose(pipe);
  // Ending by a signal fails here, so the limit must have reached the tool as a failed write.
  ASSERT_TRUE(WIFEXITED(status)) << output;
  EXPECT_EQ(WEXITSTATUS(status), 2) << output;
  // "File too large" is the system's text for the error a write gets at the size limit, which
  // shows that the limit, and not some other failure, stopped the picture.
  EXPECT_NE(output.find("cannot write " + png + ": File too large"), std::string::npos) << output;
  const std::vector<char> kept = FileBytes(png);
  EXPECT_EQ(std::string(kept.begin(), kept.end()), "old picture");
  std::vector<std::string> names;
  for (const auto& entry : fs::directory_iterator(fs::path(png).parent_path()))
    names.push_back(entry.path().filename());
  // A directory is listed in no fixed order, so the names are sorted before they are compared with
  // the exact list.
  std::sort(names.begin(), names.end());
  EXPECT_EQ(names, (std::vector<std::string>{"grey.83p", "screen.png"}));
}

}  // namespace
}  // namespace ti83
