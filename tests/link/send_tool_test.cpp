// quorvane-send against the fake calculator on libticables' virtual cable:
// what arrives is the variable of the file, and each way the calculator can
// say no, or stop, gives its message and a failing exit status.
#include <dirent.h>
#include <fcntl.h>
#include <gtest/gtest.h>
#include <spawn.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdlib>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "calcfile/calcfile.h"
#include "tests/link/fake_link.h"

// Each test starts the sender as a child process and judges it by exit status, output text and, in
// places, running time; the table of modes also looks at what the fake calculator recorded. Where
// a fake takes part, it must be ready before the run, and its record is read only after Finish.
// The tests without a fake check refusals that come before any transfer. The child inherits this
// process's environment, so a test that sets a variable for it also has to clear it again.
extern char** environ;

namespace {

// status stays -1 when the program could not be started or was ended by a signal, so it never
// equals the 0, 1 or 2 that the tests expect.
struct SendRun {
  int status = -1;
  std::string out, err;
  double seconds = 0;
};

std::string ReadText(const std::string& path) {
  std::ifstream in(path);
  std::stringstream text;
  text << in.rdbuf();
  return text.str();
}

// Runs quorvane-send with args, after the words of before (a program that
// runs it: setpriv); its output goes through files in dir. Times the run.
SendRun Send(const std::string& dir, std::vector<std::string> args,
             std::vector<std::string> before = {}) {
  args.insert(args.begin(), QUORVANE_SEND);
  args.insert(args.begin(), before.begin(), before.end());
  std::vector<char*> argv;
  // argv points into the strings held by args, so args must not change from here until the spawn.
  for (std::string& a : args) argv.push_back(a.data());
  argv.push_back(nullptr);
  const std::string out = dir + "/send.out", err = dir + "/send.err";
  posix_spawn_file_actions_t actions;
  posix_spawn_file_actions_init(&actions);
  // With files instead of pipes the parent can wait first and read later, and no full pipe holds
  // up the child. O_TRUNC keeps the text of an earlier run in the same dir out of this one.
  posix_spawn_file_actions_addopen(&actions, STDOUT_FILENO, out.c_str(),
                                   O_WRONLY | O_CREAT | O_TRUNC, 0644);
  posix_spawn_file_actions_addopen(&actions, STDERR_FILENO, err.c_str(),
                                   O_WRONLY | O_CREAT | O_TRUNC, 0644);
  SendRun run;
  pid_t pid;
  const auto start = std::chrono::steady_clock::now();
  // posix_spawnp looks in PATH for a name without a slash, which is how setpriv is found. Passing
  // environ hands over what a test has set with setenv.
  if (posix_spawnp(&pid, argv[0], &actions, nullptr, argv.data(), environ) == 0) {
    int status = 0;
    waitpid(pid, &status, 0);
    run.status = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
  }
  run.seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
  posix_spawn_file_actions_destroy(&actions);
  run.out = ReadText(out);
  run.err = ReadText(err);
  return run;
}

struct Case {
  const char* label;
  const char* model;  // of the fake: ti83, ti83plus, or ti84plus-usb on its USB port
  const char* mode;
  int exitStatus;
  const char* says;  // on stdout when sent, else on stderr
};

// GoogleTest finds this through the namespace of Case when it prints a parameter; without it the
// row would show up as raw bytes.
void PrintTo(const Case& c, std::ostream* out) {
  *out << c.label;
}

bool OverUsb(const Case& c) {
  return std::string(c.model) == "ti84plus-usb";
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
  // Started earlier, the sender could find nobody listening and report silence.
  ASSERT_TRUE(fake.Ready());
  const std::string mode = c.mode;
  // The sender's wait for an answer decides a break or a silence: short here.
  const bool givesUp = mode == "silent" || mode == "break";
  // The silent and break rows have to sit out the whole wait, so 0.3 seconds keeps them quick. The
  // others get 5 seconds, so that a slow machine does not turn an answer into a timeout.
  const SendRun run =
      Send(dir, {"--cable", OverUsb(c) ? fakelink::kSenderUsbCable : fakelink::kSenderCable,
                 "--timeout", givesUp ? "0.3" : "5", path});
  // The fake checked every packet, and that the sender stopped when told.
  EXPECT_EQ(fake.Finish(), 0);

  EXPECT_EQ(run.status, c.exitStatus) << run.err;
  const std::string& said = c.exitStatus == 0 ? run.out : run.err;
  EXPECT_NE(said.find(c.says), std::string::npos) << said;
  const fakelink::Received got = fakelink::ReadReceived(dir + "/received");
  if (c.exitStatus == 0) {
    EXPECT_EQ(got.header, fakelink::ExpectedHeader(calculator, file));
    EXPECT_EQ(got.data, fakelink::ExpectedData(calculator, file));
    // The expected checksum comes from the data that arrived, which has just been compared with
    // the file. USB rows check header and data only.
    if (!OverUsb(c)) {
      EXPECT_EQ(got.checksum, fakelink::ExpectedChecksum(got.data));
    }
    EXPECT_TRUE(run.err.empty()) << run.err;
  } else {
    // The calculator stored nothing, and the message starts with the file.
    EXPECT_TRUE(got.data.empty());
    EXPECT_EQ(run.err.rfind(path + ": ", 0), 0u) << run.err;
    // The first newline must be the last character, so the message is one ended line. For an empty
    // text both sides would be npos, but the prefix check above fails then.
    EXPECT_EQ(run.err.find('\n'), run.err.size() - 1) << run.err;
    EXPECT_TRUE(run.out.empty()) << run.out;
  }
}

const char kRefused[] = "The calculator refused the program";
const char kFull[] = "does not have enough free memory for SENDME";
const char kBroken[] = "The transfer broke off halfway.";
const char kSilent[] = "The calculator did not answer.";

// Trouble on the line has two endings here: after garbled the program still arrives, while noisy
// ends as a broken transfer. A new row needs a mode that the fake knows for that model.
const Case kCases[] = {
    {"Ti83Accepts", "ti83", "accept", 0, "type Send(9prgmSENDME at the home screen"},
    {"Ti83PlusAccepts", "ti83plus", "accept", 0, "type Asm(prgmSENDME at the home screen"},
    {"Ti84PlusUsbAccepts", "ti84plus-usb", "accept", 0, "type Asm(prgmSENDME at the home screen"},
    {"Ti83AsksForTheDataAgain", "ti83", "garbled", 0, "SENDME is on the TI-83."},
    {"Ti84PlusUsbMakesItWait", "ti84plus-usb", "delay", 0, "SENDME is on the TI-83 Plus"},
    {"Ti83Refuses", "ti83", "refuse", 1,
     "The calculator refused the program. Quit any menu or running program (2nd QUIT)"},
    {"Ti83PlusRefuses", "ti83plus", "refuse", 1, kRefused},
    {"Ti83PlusSkips", "ti83plus", "skip", 1, "The calculator refused the program: it skipped it."},
    {"Ti84PlusUsbRefuses", "ti84plus-usb", "refuse", 1,
     "The calculator refused the program (error 0004h)."},
    {"Ti83Full", "ti83", "full", 1, kFull},
    {"Ti83PlusFull", "ti83plus", "full", 1, kFull},
    {"Ti84PlusUsbFull", "ti84plus-usb", "full", 1, kFull},
    {"Ti83Breaks", "ti83", "break", 1, kBroken},
    {"Ti83PlusBreaks", "ti83plus", "break", 1, kBroken},
    {"Ti84PlusUsbBreaks", "ti84plus-usb", "break", 1, kBroken},
    {"Ti83PlusAsksAgainAndAgain", "ti83plus", "noisy", 1, kBroken},
    {"Ti83PlusTalksNonsense", "ti83plus", "nonsense", 1,
     "The calculator answered in a way that makes no sense here."},
    {"Ti83Silent", "ti83", "silent", 1, kSilent},
    {"Ti83PlusSilent", "ti83plus", "silent", 1, kSilent},
    {"Ti84PlusUsbSilent", "ti84plus-usb", "silent", 1, kSilent},
};

INSTANTIATE_TEST_SUITE_P(Modes, SendToFake, testing::ValuesIn(kCases),
                         [](const testing::TestParamInfo<Case>& info) {
                           // GoogleTest accepts only letters, digits and underscores in these
                           // names, and no duplicates, so a label such as TI-83 would not do.
                           return std::string(info.param.label);
                         });

// A wait for a silent calculator takes the time it says, in wall-clock time:
// at least the timeout, and not twice it (a loose bound, for a busy machine).
TEST(SendTool, SilenceIsWaitedOutOnce) {
  const std::string dir = fakelink::NewDir();
  const std::string path = dir + "/pic.83p";
  fakelink::WriteBytes(path, fakelink::MakeProgramFile(calcfile::kTi83, "PIC"));
  fakelink::FakeCalculator fake("ti83", "silent", dir + "/received");
  ASSERT_TRUE(fake.Ready());
  const SendRun run = Send(dir, {"--cable", fakelink::kSenderCable, "--timeout", "1", path});
  EXPECT_EQ(fake.Finish(), 0);
  EXPECT_EQ(run.status, 1);
  std::printf("a silent calculator, --timeout 1: %.2f s\n", run.seconds);
  // Less than the timeout would mean that the sender gave up early. The upper limit leaves four
  // seconds for starting the process and for a slow machine.
  EXPECT_GE(run.seconds, 1.0);
  EXPECT_LT(run.seconds, 5.0);
}

// A folder standing for / to the cable search (QUORVANE_USB_ROOT): an empty
// USB bus, or one TI-84 Plus whose device node this user may not open.
class UsbRoot {
 public:
  // The folder 1-1 is made in both cases; only the four attribute files, written when tiDevice is
  // true, turn it into a device. The path goes to the shell without quotes, so dir must hold no
  // spaces.
  explicit UsbRoot(const std::string& dir, bool tiDevice) : root_(dir + "/root") {
    const std::string device = root_ + "/sys/bus/usb/devices/1-1";
    std::system(("mkdir -p " + device + " " + root_ + "/dev/bus/usb/001").c_str());
    if (!tiDevice) return;
    // The list takes its element type from the first pair, the only one that names it. busnum 1
    // and devnum 5 must agree with the node's path below, where each has three digits: 001/005.
    for (const auto& [name, value] : {std::pair<const char*, const char*>{"idVendor", "0451"},
                                      {"idProduct", "e003"},
                                      {"busnum", "1"},
                                      {"devnum", "5"}})
      std::ofstream(device + "/" + name) << value << "\n";
    const std::string node = root_ + "/dev/bus/usb/001/005";
    // The braces matter: with parentheses this would declare another variable called node instead
    // of creating the file.
    std::ofstream{node};
    chmod(node.c_str(), 0);
  }
  const std::string& path() const { return root_; }

 private:
  std::string root_;
};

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

// Here says is the whole message; the test adds only the path in front and a newline. The ending
// of file decides which calculator the program is made for.
struct NoCableCase {
  const char* label;
  std::vector<std::string> cable;  // --cable and its value, or nothing
  const char* file;
  const char* says;
};

class NoCable : public testing::TestWithParam<NoCableCase> {};

// No cable, or not the one named: exit 1 and what to do, at once.
TEST_P(NoCable, IsSaidAtOnce) {
  if (TiDeviceAttached()) GTEST_SKIP() << "a TI link device is attached to this machine";
  const NoCableCase& c = GetParam();
  const std::string dir = fakelink::NewDir();
  const std::string path = dir + "/" + c.file;
  const bool plus = path.ends_with("8xp");
  fakelink::WriteBytes(
      path, fakelink::MakeProgramFile(plus ? calcfile::kTi83Plus : calcfile::kTi83, "PIC"));
  const UsbRoot root(dir, false);
  // Set before Send, because the child gets its environment when it starts, and cleared right
  // after it, so that later tests do not search this folder.
  setenv("QUORVANE_USB_ROOT", root.path().c_str(), 1);
  std::vector<std::string> args = c.cable;
  args.push_back(path);
  const SendRun run = Send(dir, args);
  unsetenv("QUORVANE_USB_ROOT");
  EXPECT_EQ(run.status, 1);
  EXPECT_EQ(run.err, path + ": " + c.says + "\n");
  std::printf("%s: %.2f s\n", c.label, run.seconds);
  EXPECT_LT(run.seconds, 10.0);
}

INSTANTIATE_TEST_SUITE_P(
    Cables, NoCable,
    testing::Values(
        NoCableCase{"None",
                    {},
                    "pic.83p",
                    "No link cable found. Connect the calculator with its USB cable or a "
                    "SilverLink cable, turn the calculator on, and try again."},
        NoCableCase{"SilverlinkNotPlugged",
                    {"--cable", "silverlink"},
                    "pic.83p",
                    "The SilverLink USB cable (port 1) is not connected. Plug it in, connect the "
                    "calculator, turn it on, and try again."},
        NoCableCase{"DirectlinkNotPlugged",
                    {"--cable", "directlink:2"},
                    "pic.8xp",
                    "The USB cable (DirectLink) (port 2) is not connected. Plug it in, connect "
                    "the calculator, turn it on, and try again."}),
    [](const testing::TestParamInfo<NoCableCase>& info) { return std::string(info.param.label); });

// A TI-84 Plus on the bus whose device node this user may not open (no udev
// rules): the message says so, with or without --cable. Root may open any
// node, so as root quorvane-send runs without its capabilities (setpriv).
TEST(SendTool, NoPermissionSaysWhatToDo) {
  if (TiDeviceAttached()) GTEST_SKIP() << "a TI link device is attached to this machine";
  std::vector<std::string> before;
  // With an empty bounding set, a program started by root gains no capabilities, and the kernel
  // then applies file modes to user 0 as well. The trial run with true finds out whether setpriv
  // may do this here.
  if (geteuid() == 0) {
    if (std::system("setpriv --bounding-set=-all --inh-caps=-all true 2>/dev/null") != 0)
      GTEST_SKIP() << "running as root, and setpriv cannot drop the capabilities here";
    before = {"setpriv", "--bounding-set=-all", "--inh-caps=-all", "--"};
  }
  const std::string dir = fakelink::NewDir();
  const UsbRoot root(dir, true);
  setenv("QUORVANE_USB_ROOT", root.path().c_str(), 1);
  const std::string path = dir + "/pic.8xp";
  fakelink::WriteBytes(path, fakelink::MakeProgramFile(calcfile::kTi83Plus, "PIC"));
  // First the sender searches for itself, then the cable is named, and both must end in the same
  // message. Only EXPECT checks stand in this loop, so a failure still reaches the unsetenv below.
  for (const std::vector<std::string>& cable :
       {std::vector<std::string>{}, std::vector<std::string>{"--cable", "directlink"}}) {
    std::vector<std::string> args = cable;
    args.push_back(path);
    const SendRun run = Send(dir, args, before);
    EXPECT_EQ(run.status, 1);
    EXPECT_EQ(run.err,
              path +
                  ": A link cable is connected, but you have no permission to use it. Install "
                  "the libticables2 package (libticables2-8 on Debian 12): its udev rules give "
                  "you access to TI link cables. Then unplug the cable and plug it in again.\n");
    EXPECT_LT(run.seconds, 10.0);
  }
  unsetenv("QUORVANE_USB_ROOT");
}

// Neither a fake nor a made-up bus is prepared. The complaint is about file and cable not
// matching, so the sender has to compare the two before it looks at the cable itself.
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

// The name ends in .83p, so it is the five bytes inside that give the file away.
TEST(SendTool, NotAProgramFile) {
  const std::string dir = fakelink::NewDir();
  const std::string path = dir + "/notes.83p";
  fakelink::WriteBytes(path, {'h', 'e', 'l', 'l', 'o'});
  const SendRun run = Send(dir, {"--cable", fakelink::kSenderCable, path});
  EXPECT_EQ(run.status, 1);
  EXPECT_EQ(run.err, path + ": not a program file for the TI-83 or TI-83 Plus/TI-84 Plus\n");
}

struct BadArguments {
  std::vector<std::string> args;
  const char* says;
};

// A wrong command line ends with 2, a failed send with 1. The test creates no a.83p: the complaint
// has to be about the arguments, not about a missing file.
TEST(SendTool, BadArgumentsExitTwo) {
  const BadArguments cases[] = {
      {{}, "no program file given"},
      {{"a.83p", "b.83p"}, "one program file, please"},
      {{"--cable", "carrier-pigeon", "a.83p"},
       "unknown cable 'carrier-pigeon' (silverlink, directlink, blacklink, graylink, parallel, "
       "tie or tie-usb)"},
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
