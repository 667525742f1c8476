#include "options.h"

#include <charconv>
#include <cmath>
#include <cstdio>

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

std::uint64_t TStates(double seconds) {
  return static_cast<std::uint64_t>(seconds * ti83::kClockHz + 0.5);
}

}  // namespace

const char* UsageText() {
  return "Usage: quorvane-sim [options] FILE.83p\n"
         "Runs a TI-83 program file on the machine model, as Send(9prgm would, and\n"
         "reports how it ended, its plane period and grey cycle rate, LCD timing\n"
         "violations, stray memory writes and the state it left the calculator in.\n"
         "\n"
         "Options:\n"
         "  --seconds N          budget of calculator time (default 60)\n"
         "  --key NAME AT        press a key AT seconds, held 0.2 s; NAME is enter,\n"
         "                       clear, up, down, left, right, add, subtract,\n"
         "                       multiply, divide or power (repeatable)\n"
         "  --key-hold S         how long a scheduled key stays down (default 0.2)\n"
         "  --timer-hz HZ        timer interrupt rate (default 110)\n"
         "  --lcd-gap T          T-states the LCD driver needs between accesses\n"
         "                       (default 60)\n"
         "  --png FILE           write the screen as a person sees it: each pixel's\n"
         "                       grey from its dark time in the last 0.5 s of the\n"
         "                       picture (whole grey cycles)\n"
         "  --window FROM TO     integrate the picture over FROM..TO seconds instead\n"
         "  --scale N            pixels per calculator pixel in the PNG (default 4)\n"
         "  --help               show this text\n"
         "\n"
         "Exit status: 0 when the program returned with the calculator sound and no\n"
         "violation, 1 when the run found a fault, 2 on a usage or file error.\n";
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
  for (const PendingKey& k : keys)
    o->keys.push_back({k.key, TStates(k.at), TStates(k.at + o->keyHold)});
  return true;
}

}  // namespace sim
