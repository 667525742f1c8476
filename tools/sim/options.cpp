#include "options.h"

#include <charconv>
#include <cmath>
#include <cstdio>
#include <string>
#include <vector>

namespace sim {
namespace {

// The numbers the command line takes, each with its range. Seconds of
// calculator time stay within an hour, so every T-state count fits easily.
struct NumberRule {
  const char* option;
  double low, high;
  bool whole;  // a whole number, no fraction
};
constexpr NumberRule kSeconds{"--seconds", 0, 3600, false};
constexpr NumberRule kTimerHz{"--timer-hz", 0, 100000, false};
constexpr NumberRule kLcdGap{"--lcd-gap", 0, 100000, true};
constexpr NumberRule kKeyHold{"--key-hold", 0, 3600, false};
constexpr NumberRule kKeyAt{"--key", 0, 3600, false};
constexpr NumberRule kWindow{"--window", 0, 3600, false};
constexpr NumberRule kScale{"--scale", 1, 32, true};

std::string Shown(double value) {
  char text[32];
  std::snprintf(text, sizeof text, "%g", value);
  return text;
}

// A plain decimal number (no sign, blank or hexadecimal form) within the
// rule's range; NaN and infinities never are.
bool ParseNumber(const std::string& text, const NumberRule& rule, double* value,
                 std::string* error) {
  double v = 0;
  const char* end = text.data() + text.size();
  const auto result = std::from_chars(text.data(), end, v);
  const bool read =
      !text.empty() && text[0] != '-' && result.ec == std::errc() && result.ptr == end;
  if (read && v >= rule.low && v <= rule.high && (!rule.whole || v == std::floor(v))) {
    *value = v;
    return true;
  }
  *error = std::string(rule.option) + " must be " + (rule.whole ? "a whole number" : "a number") +
           " from " + Shown(rule.low) + " to " + Shown(rule.high) + ", not '" + text + "'";
  return false;
}

// The ids of the members that have a feature, "a, b or c".
template <typename Has>
std::string Ids(Has has) {
  std::vector<std::string> ids;
  for (const ti83::MachineSpec& spec : ti83::Machines())
    if (has(spec)) ids.push_back(spec.id);
  std::string text;
  for (std::size_t i = 0; i < ids.size(); ++i)
    text += (i == 0 ? "" : i + 1 == ids.size() ? " or " : ", ") + ids[i];
  return text;
}

// The settings of ports 29h-2Ch that --lcd-waits takes: wait states times factor.
struct WaitSetting {
  const char* name;
  int factor;
};
constexpr WaitSetting kWaitSettings[] = {{"off", 0}, {"os", 1}, {"double", 2}};

std::uint64_t TStates(double seconds) {
  return static_cast<std::uint64_t>(seconds * ti83::kClockHz + 0.5);
}

}  // namespace

const char* UsageText() {
  return "Usage: quorvane-sim [options] FILE.83p|FILE.8xp\n"
         "Runs a program file on the machine model: a TI-83 file (.83p) as Send(9prgm\n"
         "would, a TI-83 Plus/TI-84 Plus file (.8xp) as Asm(prgm would. Reports how\n"
         "it ended, its plane period and grey cycle rate against the goal of 25 grey\n"
         "cycles a second, LCD timing violations, stray memory writes and the state\n"
         "it left the calculator in.\n"
         "\n"
         "Options:\n"
         "  --calculator NAME    ti83, ti83plus or ti84plus (default: ti83 for a .83p\n"
         "                       file, ti83plus for a .8xp file)\n"
         "  --15mhz              a TI-84 Plus started in 15 MHz mode (port 20h = 1)\n"
         "  --lcd-waits W        the LCD's wait states on a TI-84 Plus (ports 29h-2Ch):\n"
         "                       os (the OS's, 5 a port access at 6 MHz; default),\n"
         "                       double or off\n"
         "  --slow-lcd           an LCD driver that needs twice the usual gap\n"
         "  --seconds N          budget of calculator time (default 60)\n"
         "  --key NAME AT        press a key AT seconds, held 0.2 s; NAME is enter,\n"
         "                       clear, up, down, left, right, add, subtract,\n"
         "                       multiply, divide or power (repeatable)\n"
         "  --key-hold S         how long a scheduled key stays down (default 0.2)\n"
         "  --timer-hz HZ        timer interrupt rate (default: the calculator's,\n"
         "                       110 on the TI-83, 118 on the TI-83 Plus, 108 on the\n"
         "                       TI-84 Plus)\n"
         "  --lcd-gap T          time the LCD driver needs between accesses, in\n"
         "                       T-states at 6 MHz (default 60, 10 us)\n"
         "  --png FILE           write the screen as a person sees it: each pixel's\n"
         "                       grey from its dark time in the last 0.5 s of the\n"
         "                       picture (whole grey cycles)\n"
         "  --window FROM TO     integrate the picture over FROM..TO seconds instead\n"
         "  --scale N            pixels per calculator pixel in the PNG (default 4)\n"
         "  --help               show this text\n"
         "\n"
         "Exit status: 0 when the program returned with the calculator sound, no\n"
         "violation and its planes within the goal, 1 when the run found a fault (a\n"
         "missed goal included), 2 on a usage or file error.\n";
}

bool ParseOptions(int argc, char** argv, Options* o, std::string* error) {
  struct PendingKey {
    ti83::Key key;
    double at;
  };
  std::vector<PendingKey> keys;
  auto need = [&](int i, int count, const std::string& name) {
    if (i + count < argc) return true;
    *error = name + " needs " + std::to_string(count) + (count == 1 ? " value" : " values");
    return false;
  };
  auto number = [&](int i, const NumberRule& rule, double* value) {
    return ParseNumber(argv[i], rule, value, error);
  };
  for (int i = 1; i < argc; ++i) {
    const std::string arg = argv[i];
    double value = 0;
    if (arg == "--help" || arg == "-h") {
      o->help = true;
    } else if (arg == "--calculator") {
      ti83::Model model;
      if (!need(i, 1, arg)) return false;
      o->calculator = argv[++i];
      if (!ti83::ModelFromId(o->calculator, &model)) {
        *error = "unknown calculator: " + o->calculator + " (" +
                 Ids([](const ti83::MachineSpec&) { return true; }) + ")";
        return false;
      }
    } else if (arg == "--15mhz") {
      o->fast = true;
    } else if (arg == "--lcd-waits") {
      if (!need(i, 1, arg)) return false;
      const std::string name = argv[++i];
      const WaitSetting* setting = nullptr;
      for (const WaitSetting& w : kWaitSettings)
        if (name == w.name) setting = &w;
      if (setting == nullptr) {
        *error = "--lcd-waits must be os, double or off, not '" + name + "'";
        return false;
      }
      o->lcdWaits = setting->factor;
      o->lcdWaitsGiven = true;
    } else if (arg == "--slow-lcd") {
      o->lcdGap = ti83::kLcdGapSlow;
    } else if (arg == "--seconds") {
      if (!need(i, 1, arg) || !number(++i, kSeconds, &o->seconds)) return false;
    } else if (arg == "--timer-hz") {
      if (!need(i, 1, arg) || !number(++i, kTimerHz, &o->timerHz)) return false;
    } else if (arg == "--lcd-gap") {
      if (!need(i, 1, arg) || !number(++i, kLcdGap, &value)) return false;
      o->lcdGap = static_cast<int>(value);
    } else if (arg == "--key-hold") {
      if (!need(i, 1, arg) || !number(++i, kKeyHold, &o->keyHold)) return false;
    } else if (arg == "--scale") {
      if (!need(i, 1, arg) || !number(++i, kScale, &value)) return false;
      o->scale = static_cast<int>(value);
    } else if (arg == "--png") {
      if (!need(i, 1, arg)) return false;
      o->png = argv[++i];
      if (o->png.empty()) {
        *error = "--png needs a file name, not an empty value";
        return false;
      }
    } else if (arg == "--key") {
      if (!need(i, 2, arg)) return false;
      PendingKey k{};
      if (!ti83::KeyFromName(argv[i + 1], &k.key)) {
        *error = "unknown key: " + std::string(argv[i + 1]);
        return false;
      }
      if (!number(i + 2, kKeyAt, &k.at)) return false;
      keys.push_back(k);
      i += 2;
    } else if (arg == "--window") {
      double from = 0, to = 0;
      if (!need(i, 2, arg) || !number(i + 1, kWindow, &from) || !number(i + 2, kWindow, &to))
        return false;
      if (to <= from) {
        *error = "--window: TO must come after FROM";
        return false;
      }
      o->window = std::make_pair(from, to);
      i += 2;
    } else if (!arg.empty() && arg[0] == '-') {
      *error = "unknown option: " + arg;
      return false;
    } else if (o->file.empty()) {
      o->file = arg;
    } else {
      *error = "more than one file given";
      return false;
    }
  }
  if (o->help) return true;
  if (o->file.empty()) {
    *error = "no program file given";
    return false;
  }
  // Options for a feature only some members have: the calculator given must
  // have it; with none given, the first member that has it.
  const auto needs = [&](bool wanted, const char* option, bool (*has)(const ti83::MachineSpec&)) {
    if (!wanted) return true;
    const ti83::MachineSpec* given = ti83::SpecFromId(o->calculator);
    if (given != nullptr && !has(*given)) {
      *error = std::string(option) + " needs --calculator " + Ids(has);
      return false;
    }
    if (given == nullptr)
      for (const ti83::MachineSpec& spec : ti83::Machines())
        if (given == nullptr && has(spec)) given = &spec;
    if (given == nullptr) {
      *error = std::string(option) + ": no calculator has it";
      return false;
    }
    o->calculator = given->id;
    return true;
  };
  if (!needs(o->fast, "--15mhz", [](const ti83::MachineSpec& s) { return s.speedPort; }) ||
      !needs(o->lcdWaitsGiven, "--lcd-waits",
             [](const ti83::MachineSpec& s) { return s.lcdDelayPorts; }))
    return false;
  for (const PendingKey& k : keys)
    o->keys.push_back({k.key, TStates(k.at), TStates(k.at + o->keyHold)});
  return true;
}

ti83::RunOptions RunSettings(const Options& o, ti83::Model model) {
  ti83::RunOptions run;
  run.model = model;
  run.cpuSpeed = o.fast ? 1 : 0;
  run.maxTStates = static_cast<std::uint64_t>(o.seconds * ti83::kClockHz);
  run.timerHz = o.timerHz;
  run.lcdMinGap = o.lcdGap;
  if (ti83::Spec(model).lcdDelayPorts)
    run.lcdDelay = ti83::ScaledLcdDelay(ti83::Spec(model), o.lcdWaits);
  run.keys = o.keys;
  return run;
}

}  // namespace sim
