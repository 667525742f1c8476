// quorvane-send against the fake calculator on libticables' virtual cable:
// what arrives is the variable of the file, and each way the calculator can
// say no, or stop, gives its message and a failing exit status.
#include <dirent.h>
#include <fcntl.h>
#include <gtest/gtest.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "calcfile/calcfile.h"
#include "tests/link/fake_link.h"

extern char** environ;

namespace {

struct SendRun {
  int status = -1;
  std::string out, err;
};

std::string ReadText(const std::string& path) {
  std::ifstream in(path);
  std::stringstream text;
  text << in.rdbuf();
  return text.str();
}

// Runs quorvane-send with args; its output goes through files in dir.
SendRun Send(const std::string& dir, std::vector<std::string> args) {
  args.insert(args.begin(), QUORVANE_SEND);
  std::vector<char*> argv;
  for (std::string& a : args) argv.push_back(a.data());
  argv.push_back(nullptr);
  const std::string out = dir + "/send.out", err = dir + "/send.err";
  posix_spawn_file_actions_t actions;
  posix_spawn_file_actions_init(&actions);
  posix_spawn_file_actions_addopen(&actions, STDOUT_FILENO, out.c_str(),
                                   O_WRONLY | O_CREAT | O_TRUNC, 0644);
  posix_spawn_file_actions_addopen(&actions, STDERR_FILENO, err.c_str(),
                                   O_WRONLY | O_CREAT | O_TRUNC, 0644);
  SendRun run;
  pid_t pid;
  if (posix_spawn(&pid, argv[0], &actions, nullptr, argv.data(), environ) == 0) {
    int status = 0;
    waitpid(pid, &status, 0);
    run.status = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
  }
  posix_spawn_file_actions_destroy(&actions);
  run.out = ReadText(out);
  run.err = ReadText(err);
  return run;
}

// A TI link device on this machine's USB bus, where "no cable" cannot be seen.
bool TiDeviceAttached() {
  DIR* dir = opendir("/sys/bus/usb/devices");
  if (dir == nullptr) return false;
  bool found = false;
  while (const dirent* entry = readdir(dir)) {
    std::ifstream vendor(std::string("/sys/bus/usb/devices/") + entry->d_name + "/idVendor");
    std::string id;
    if (vendor >> id && id == "0451") found = true;
  }
  closedir(dir);
  return found;
}

struct Case {
  const char* label;
  const char* model;  // of the fake
  const char* mode;
  int exitStatus;
  const char* says;  // on stdout when sent, else on stderr
};

void PrintTo(const Case& c, std::ostream* out) {
  *out << c.label;
}

class SendToFake : public testing::TestWithParam<Case> {};

TEST_P(SendToFake, ReceivesOrSaysWhy) {
  const Case& c = GetParam();
  const calcfile::Calculator& calculator =
      std::string(c.model) == "ti83" ? calcfile::kTi83 : calcfile::kTi83Plus;
  const std::string dir = fakelink::NewDir();
  ASSERT_FALSE(dir.empty());
  const std::vector<std::uint8_t> file = fakelink::MakeProgramFile(calculator, "SENDME");
  ASSERT_EQ(file.size(), calculator.fileSize);
  const std::string path = dir + "/sendme." + std::string(calculator.extension);
  fakelink::WriteBytes(path, file);

  fakelink::FakeCalculator fake(c.model, c.mode, dir + "/received");
  ASSERT_TRUE(fake.Ready());
  const bool givesUp = std::string(c.mode) == "slow" || std::string(c.mode) == "break";
  // The sender's wait for an answer decides a break or a silence: short here.
  const SendRun run =
      Send(dir, {"--cable", fakelink::kSenderCable, "--timeout", givesUp ? "0.3" : "5", path});
  EXPECT_EQ(fake.Finish(), 0);

  EXPECT_EQ(run.status, c.exitStatus) << run.err;
  const std::string& said = c.exitStatus == 0 ? run.out : run.err;
  EXPECT_NE(said.find(c.says), std::string::npos) << said;
  const fakelink::Received got = fakelink::ReadReceived(dir + "/received");
  if (c.exitStatus == 0) {
    EXPECT_EQ(got.header, fakelink::ExpectedHeader(calculator, file));
    EXPECT_EQ(got.data, fakelink::ExpectedData(calculator, file));
    EXPECT_EQ(got.checksum, fakelink::ExpectedChecksum(got.data));
    EXPECT_TRUE(run.err.empty()) << run.err;
  } else {
    // The calculator stored nothing, and the message starts with the file.
    EXPECT_TRUE(got.data.empty());
    EXPECT_EQ(run.err.rfind(path + ": ", 0), 0u) << run.err;
    EXPECT_EQ(run.err.find('\n'), run.err.size() - 1) << run.err;
    EXPECT_TRUE(run.out.empty()) << run.out;
  }
}

const Case kCases[] = {
    {"Ti83Accepts", "ti83", "accept", 0, "type Send(9prgmSENDME at the home screen"},
    {"Ti83PlusAccepts", "ti83plus", "accept", 0, "type Asm(prgmSENDME at the home screen"},
    {"Ti83Refuses", "ti83", "refuse", 1, "The calculator refused the program."},
    {"Ti83PlusRefuses", "ti83plus", "refuse", 1, "The calculator refused the program."},
    {"Ti83Full", "ti83", "full", 1, "does not have enough free memory for SENDME"},
    {"Ti83PlusFull", "ti83plus", "full", 1, "does not have enough free memory for SENDME"},
    {"Ti83Breaks", "ti83", "break", 1, "The transfer broke off halfway."},
    {"Ti83PlusBreaks", "ti83plus", "break", 1, "The transfer broke off halfway."},
    {"Ti83Silent", "ti83", "slow", 1, "The calculator did not answer."},
    {"Ti83PlusSilent", "ti83plus", "slow", 1, "The calculator did not answer."},
};

INSTANTIATE_TEST_SUITE_P(Modes, SendToFake, testing::ValuesIn(kCases),
                         [](const testing::TestParamInfo<Case>& info) {
                           return std::string(info.param.label);
                         });

TEST(SendTool, NoCableIsSaidAtOnce) {
  if (TiDeviceAttached()) GTEST_SKIP() << "a TI link device is attached to this machine";
  const std::string dir = fakelink::NewDir();
  const std::string path = dir + "/pic.83p";
  fakelink::WriteBytes(path, fakelink::MakeProgramFile(calcfile::kTi83, "PIC"));
  const SendRun run = Send(dir, {path});
  EXPECT_EQ(run.status, 1);
  EXPECT_EQ(run.err, path +
                         ": No link cable found. Connect the calculator with its USB cable or a "
                         "SilverLink cable, turn the calculator on, and try again.\n");
}

TEST(SendTool, ProgramForTheOtherCalculatorIsRefusedBeforeSending) {
  const std::string dir = fakelink::NewDir();
  const std::string path = dir + "/pic.83p";
  fakelink::WriteBytes(path, fakelink::MakeProgramFile(calcfile::kTi83, "PIC"));
  const SendRun run = Send(dir, {"--cable", "directlink", path});
  EXPECT_EQ(run.status, 1);
  EXPECT_NE(run.err.find("This program is for the TI-83, but the calculator on the cable is a "
                         "TI-83 Plus/TI-84 Plus. Make a .8xp file for it instead."),
            std::string::npos)
      << run.err;
}

TEST(SendTool, NotAProgramFile) {
  const std::string dir = fakelink::NewDir();
  const std::string path = dir + "/notes.83p";
  fakelink::WriteBytes(path, {'h', 'e', 'l', 'l', 'o'});
  const SendRun run = Send(dir, {"--cable", fakelink::kSenderCable, path});
  EXPECT_EQ(run.status, 1);
  EXPECT_EQ(run.err, path + ": not a program file for the TI-83 or TI-83 Plus\n");
}

struct BadArguments {
  std::vector<std::string> args;
  const char* says;
};

TEST(SendTool, BadArgumentsExitTwo) {
  const BadArguments cases[] = {
      {{}, "no program file given"},
      {{"a.83p", "b.83p"}, "one program file, please"},
      {{"--cable", "carrier-pigeon", "a.83p"},
       "unknown cable 'carrier-pigeon' (silverlink, directlink, blacklink, graylink, parallel "
       "or tie)"},
      {{"--cable", "tie:9", "a.83p"}, "the cable's port must be 1 to 4: 'tie:9'"},
      {{"--timeout", "0", "a.83p"}, "the timeout must be 0.1 to 60 seconds: '0'"},
      {{"--timeout"}, "option '--timeout' needs a value"},
      {{"--loud", "a.83p"}, "unknown option '--loud'"},
  };
  const std::string dir = fakelink::NewDir();
  for (const BadArguments& c : cases) {
    const SendRun run = Send(dir, c.args);
    EXPECT_EQ(run.status, 2) << c.says;
    EXPECT_EQ(run.err, std::string("quorvane-send: ") + c.says +
                           "\nTry 'quorvane-send --help' for more information.\n");
  }
}

}  // namespace
