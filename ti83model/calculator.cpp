#include "ti83model/calculator.h"

#include <fcntl.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstring>

#include "ti83model/hexloader.h"
#include "ti83model/machine.h"

namespace ti83 {
namespace {

struct KeyInfo {
  Key key;
  const char* name;
  int group;
  int bit;
};
constexpr KeyInfo kKeys[] = {
    {Key::Enter, "enter", 0xFD, 0},
    {Key::Add, "add", 0xFD, 1},
    {Key::Subtract, "subtract", 0xFD, 2},
    {Key::Multiply, "multiply", 0xFD, 3},
    {Key::Divide, "divide", 0xFD, 4},
    {Key::Power, "power", 0xFD, 5},
    {Key::Clear, "clear", 0xFD, 6},
    {Key::Down, "down", 0xFE, 0},
    {Key::Left, "left", 0xFE, 1},
    {Key::Right, "right", 0xFE, 2},
    {Key::Up, "up", 0xFE, 3},
};

const KeyInfo& Info(Key key) {
  for (const KeyInfo& k : kKeys)
    if (k.key == key) return k;
  return kKeys[0];
}

std::string Hex(unsigned value, int digits) {
  char text[16];
  std::snprintf(text, sizeof text, "%0*Xh", digits, value);
  return text;
}

}  // namespace

int KeyGroup(Key key) {
  return Info(key).group;
}
int KeyBit(Key key) {
  return Info(key).bit;
}
const char* KeyName(Key key) {
  return Info(key).name;
}

bool KeyFromName(const std::string& name, Key* key) {
  for (const KeyInfo& k : kKeys)
    if (name == k.name) {
      *key = k.key;
      return true;
    }
  return false;
}

std::vector<std::string> ExitState::Problems() const {
  std::vector<std::string> p;
  if (iy != kFlagsIY) p.push_back("IY is " + Hex(iy, 4) + ", not 8567h");
  if (interruptMode != 1)
    p.push_back("interrupt mode " + std::to_string(interruptMode) + ", not IM 1");
  if (!iff1) p.push_back("interrupts are disabled");
  if (port03 != 0x0B) p.push_back("port 03 is " + Hex(port03, 2) + ", not 0Bh");
  if (port04 != port04Initial)
    p.push_back("port 04 is " + Hex(port04, 2) + ", not " + Hex(port04Initial, 2) + " as found");
  if (onInterruptFlag) p.push_back("bit 4 of (IY+9) (onInterrupt) is set");
  if (!lcd8Bit) p.push_back("LCD left in 6-bit mode");
  if (!lcdRowIncrement) p.push_back("LCD auto mode is not row auto-increment (05)");
  if (!lcdOn) p.push_back("LCD display is off");
  if (lcdStartRow != 0) p.push_back("LCD start row is " + std::to_string(lcdStartRow) + ", not 0");
  if (!screenClear) p.push_back("screen not cleared");
  if (!spBalanced) p.push_back("SP is " + Hex(sp, 4) + ", not " + Hex(kInitialSP, 4));
  return p;
}

double RunResult::DarkFraction(int x, int y) const {
  if (x < 0 || x >= kScreenWidth || y < 0 || y >= kScreenHeight || windowEnd <= windowStart ||
      darkTStates.empty())
    return 0.0;
  return static_cast<double>(darkTStates[y * kScreenWidth + x]) /
         static_cast<double>(windowEnd - windowStart);
}

PeriodStats IntervalStats(const std::vector<std::uint64_t>& times) {
  PeriodStats s;
  if (times.size() < 2) return s;
  std::vector<std::uint64_t> gaps;
  for (std::size_t i = 1; i < times.size(); ++i) gaps.push_back(times[i] - times[i - 1]);
  std::sort(gaps.begin(), gaps.end());
  s.count = gaps.size();
  s.min = gaps.front();
  s.max = gaps.back();
  s.median = gaps[gaps.size() / 2];
  return s;
}

Calculator::Calculator() = default;
Calculator::~Calculator() = default;

bool Calculator::LoadProgramFile(const std::vector<std::uint8_t>& file83p, std::string* error) {
  program_.clear();
  ProgramVariable variable;
  std::vector<std::uint8_t> code;
  if (!ParseProgramFile(file83p, &variable, error)) return false;
  if (!DecodeHexProgram(variable.tokens, &code, error)) return false;
  program_ = std::move(code);
  return true;
}

bool Calculator::LoadProgramPath(const std::string& path, std::string* error) {
  program_.clear();
  const int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
  if (fd < 0) {
    if (error) *error = std::string("cannot open: ") + std::strerror(errno);
    return false;
  }
  // One byte more than the largest program file shows a longer one, without
  // reading an endless device or a huge file to its end.
  std::vector<std::uint8_t> bytes(kMaxProgramFileBytes + 1);
  std::size_t got = 0;
  while (got < bytes.size()) {
    const ssize_t n = ::read(fd, bytes.data() + got, bytes.size() - got);
    if (n < 0 && errno == EINTR) continue;
    if (n < 0) {
      const int readErrno = errno;
      ::close(fd);
      if (error) *error = std::string("cannot read: ") + std::strerror(readErrno);
      return false;
    }
    if (n == 0) break;
    got += static_cast<std::size_t>(n);
  }
  ::close(fd);
  if (got > kMaxProgramFileBytes) {
    if (error)
      *error =
          "file larger than any program file (" + std::to_string(kMaxProgramFileBytes) + " bytes)";
    return false;
  }
  bytes.resize(got);
  return LoadProgramFile(bytes, error);
}

RunResult Calculator::Run(const RunOptions& options) {
  if (program_.empty()) {
    RunResult r;
    r.error = "no program loaded";
    return r;
  }
  auto machine = std::make_unique<Machine>(program_, options);
  return machine->Run();
}

}  // namespace ti83
