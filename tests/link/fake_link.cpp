/*
 * Runs the fake calculator as a child process and prepares the files and byte ranges a send test
 * compares. The child's standard output comes back through a pipe, on which Ready waits for the
 * line that says the sender may start; Finish collects the exit status. What the child recorded is
 * loaded by ReadReceived, while the Expected functions cut the same three parts from the program
 * file. A test therefore calls Ready, sends, calls Finish, and only then reads the records.
 */
#include "tests/link/fake_link.h"

#include <fcntl.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdlib>
#include <fstream>
#include <iterator>

#include "calcfile/calcfile.h"
#include "fileio/file_io.h"

extern char** environ;

namespace fakelink {

FakeCalculator::FakeCalculator(const std::string& model, const std::string& mode,
                               const std::string& recordPrefix) {
  int pipeFds[2];
  // Without a pipe nothing is started: pid_ and out_ stay -1, so Ready gives false and Finish -1.
  if (pipe(pipeFds) != 0) return;
  posix_spawn_file_actions_t actions;
  posix_spawn_file_actions_init(&actions);
  posix_spawn_file_actions_adddup2(&actions, pipeFds[1], STDOUT_FILENO);
  posix_spawn_file_actions_addclose(&actions, pipeFds[0]);
  const std::string exe = QUORVANE_FAKE_CALC;
  std::vector<std::string> args = {exe, "--model", model, "--mode", mode, "--record", recordPrefix};
  std::vector<char*> argv;
  // The pointers lead into the strings of args, which must stay unchanged until posix_spawn
  // returns.
  for (std::string& a : args) argv.push_back(a.data());
  argv.push_back(nullptr);
  if (posix_spawn(&pid_, exe.c_str(), &actions, nullptr, argv.data(), environ) != 0) pid_ = -1;
  posix_spawn_file_actions_destroy(&actions);
  // Were the parent to keep this write end, read in Ready would never meet the end of the pipe
  // when the child dies early.
  close(pipeFds[1]);
  out_ = pipeFds[0];
}

FakeCalculator::~FakeCalculator() {
  if (pid_ > 0) {
    kill(pid_, SIGTERM);
    waitpid(pid_, nullptr, 0);
  }
  if (out_ >= 0) close(out_);
}

bool FakeCalculator::Ready() {
  if (pid_ <= 0) return false;
  std::string line;
  char c;
  while (read(out_, &c, 1) == 1) {
    if (c == '\n') return line == "ready";
    line += c;
  }
  return false;
}

int FakeCalculator::Finish() {
  if (pid_ <= 0) return -1;
  // A fake ends once the sender has closed its end; one still there after
  // this long waits for nothing, and is ended.
  int status = 0;
  // waitpid gives 0 while the child runs; 2000 sleeps of 5 ms allow about 10 seconds. A killed
  // child has no exit status, so the result is then -1.
  for (int tries = 0; waitpid(pid_, &status, WNOHANG) == 0; ++tries) {
    if (tries == 2000) {
      kill(pid_, SIGKILL);
      waitpid(pid_, &status, 0);
      break;
    }
    usleep(5000);
  }
  // The child is reaped and its number may be reused, so the destructor must not signal it.
  pid_ = -1;
  return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}

Received ReadReceived(const std::string& recordPrefix) {
  return {ReadBytes(recordPrefix + ".header"), ReadBytes(recordPrefix + ".data"),
          ReadBytes(recordPrefix + ".checksum")};
}

std::vector<std::uint8_t> MakeProgramFile(const calcfile::Calculator& calculator,
                                          const std::string& name) {
  calcfile::ProgramTemplate tpl;
  // The calculator is told by its address: a copy of kTi83 would get the other template.
  const std::string path =
      &calculator == &calcfile::kTi83 ? QUORVANE_CONFIG_DAT : QUORVANE_CONFIG8X_DAT;
  if (!fileio::LoadTemplate(path, calculator, tpl)) return {};
  calcfile::LevelGrid levels;
  // Diagonal stripes through levels 0 to 4: x = 3, y = 4 gives 7 % 5 = 2.
  for (int y = 0; y < calcfile::kScreenHeight; ++y)
    for (int x = 0; x < calcfile::kScreenWidth; ++x) levels[y][x] = std::uint8_t((x + y) % 5);
  calcfile::ProgramSettings settings;
  settings.name = name;
  calcfile::PlaneSet planes;
  if (!calcfile::FillProgram(levels, 1234, settings, tpl, planes)) return {};
  return {tpl.bytes, tpl.bytes + tpl.size()};
}

std::string NewDir() {
  const char* tmp = std::getenv("TMPDIR");
  std::string pattern =
      std::string(tmp != nullptr && *tmp != 0 ? tmp : "/tmp") + "/quorvane-link-test-XXXXXX";
  // mkdtemp writes the final name into pattern itself; a failure gives an empty string.
  return mkdtemp(pattern.data()) != nullptr ? pattern : std::string();
}

void WriteBytes(const std::string& path, const std::vector<std::uint8_t>& bytes) {
  std::ofstream out(path, std::ios::binary | std::ios::trunc);
  out.write(reinterpret_cast<const char*>(bytes.data()), std::streamsize(bytes.size()));
}

std::vector<std::uint8_t> ReadBytes(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  if (!in) return {};
  return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

std::vector<std::uint8_t> ExpectedHeader(const calcfile::Calculator& c,
                                         const std::vector<std::uint8_t>& file) {
  const auto first = file.begin() + std::ptrdiff_t(calcfile::kEntryDataLengthOffset);
  return {first, first + c.entryHeaderLength};
}

std::vector<std::uint8_t> ExpectedData(const calcfile::Calculator& c,
                                       const std::vector<std::uint8_t>& file) {
  return {file.begin() + std::ptrdiff_t(c.programLengthOffset()),
          file.begin() + std::ptrdiff_t(c.checksumOffset())};
}

std::vector<std::uint8_t> ExpectedChecksum(const std::vector<std::uint8_t>& data) {
  unsigned sum = 0;
  for (std::uint8_t b : data) sum += b;
  // The low 16 bits, low byte first: 300 bytes of FFh add up to 12AD4h, giving D4h 2Ah.
  return {std::uint8_t(sum), std::uint8_t(sum >> 8)};
}

}  // namespace fakelink
