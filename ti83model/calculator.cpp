#include "ti83model/calculator.h"

#include <fcntl.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstring>

#include "ti83model/machine.h"
#include "ti83model/messages.h"
#include "ti83model/programfile.h"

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

std::vector<std::string> KeyNames() {
  std::vector<std::string> names;
  for (const KeyInfo& k : kKeys) names.push_back(k.name);
  return names;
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
  const MachineSpec& spec = Spec(model);
  std::vector<std::string> p;
  if (iy != spec.flagsIY) p.push_back("IY is " + Hex(iy, 4) + ", not " + Hex(spec.flagsIY, 4));
  if (interruptMode != 1)
    p.push_back("interrupt mode " + std::to_string(interruptMode) + ", not IM 1");
  if (!iff1) p.push_back("interrupts are disabled");
  if (port03 != 0x0B) p.push_back("port 03 is " + Hex(port03, 2) + ", not 0Bh");
  if (port04 != port04Initial)
    p.push_back("port 04 is " + Hex(port04, 2) + ", not " + Hex(port04Initial, 2) + " as found");
  if (spec.bankPorts && port06 != port06Initial)
    p.push_back("port 06 (bank A) is " + Hex(port06, 2) + ", not " + Hex(port06Initial, 2) +
                " as found");
  if (spec.bankPorts && port07 != port07Initial)
    p.push_back("port 07 (bank B) is " + Hex(port07, 2) + ", not " + Hex(port07Initial, 2) +
                " as found");
  if (spec.speedPort && port20 != port20Initial)
    p.push_back("port 20 (CPU speed) is " + Hex(port20, 2) + ", not " + Hex(port20Initial, 2) +
                " as found");
  if (spec.lcdDelayPorts)
    for (int i = 0; i < 4; ++i)
      if (lcdDelay[i] != lcdDelayInitial[i])
        p.push_back("port " + Hex(0x29 + i, 2) + " (LCD delay) is " + Hex(lcdDelay[i], 2) +
                    ", not " + Hex(lcdDelayInitial[i], 2) + " as found");
  if (spec.crystalTimers)
    for (int k = 0; k < 3; ++k) {
      if (timerOnOff[k] != 0)
        p.push_back("crystal timer " + std::to_string(k + 1) + " (port " + Hex(0x30 + 3 * k, 2) +
                    ") is " + Hex(timerOnOff[k], 2) + ", not 00h as found");
      if (timerLoop[k] != 0)
        p.push_back("crystal timer " + std::to_string(k + 1) + " loop control (port " +
                    Hex(0x31 + 3 * k, 2) + ") is " + Hex(timerLoop[k], 2) + ", not 00h as found");
    }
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

calcfile::Status Calculator::LoadProgramFile(const std::vector<std::uint8_t>& file) {
  program_.clear();
  const calcfile::Result<ProgramVariable> variable = ParseProgramFile(file);
  if (!variable) return variable.error();
  calcfile::Result<std::vector<std::uint8_t>> code =
      DecodeProgram(variable->form, variable->tokens);
  if (!code) return code.error();
  program_ = std::move(*code);
  form_ = variable->form;
  return {};
}

Model Calculator::DefaultModel() const {
  return FirstMachine(form_).model;
}

calcfile::Status Calculator::LoadProgramPath(const std::string& path) {
  program_.clear();
  const int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
  if (fd < 0) return calcfile::Fail(std::string("cannot open: ") + std::strerror(errno));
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
      return calcfile::Fail(std::string("cannot read: ") + std::strerror(readErrno));
    }
    if (n == 0) break;
    got += static_cast<std::size_t>(n);
  }
  ::close(fd);
  if (got > kMaxProgramFileBytes)
    return calcfile::Fail("file larger than any program file (" +
                          std::to_string(kMaxProgramFileBytes) + " bytes)");
  bytes.resize(got);
  return LoadProgramFile(bytes);
}

RunResult Calculator::Run(const RunOptions& options) {
  if (program_.empty()) {
    RunResult r;
    r.error = "no program loaded";
    return r;
  }
  const MachineSpec& spec = Spec(options.model.value_or(DefaultModel()));
  if (spec.form != form_) {
    RunResult r;
    r.error = std::string("the loaded ") + FormExtension(form_) + " program runs on " +
              FormMachines(form_) + ", not on the " + spec.name;
    return r;
  }
  if (options.cpuSpeed != 0 && !spec.speedPort) {
    RunResult r;
    r.error = std::string("the ") + spec.name + " has no CPU speed port";
    return r;
  }
  auto machine = std::make_unique<Machine>(program_, spec, options);
  return machine->Run();
}

}  // namespace ti83
