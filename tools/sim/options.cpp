#include "options.h"

#include <cstdlib>

namespace sim {
namespace {

bool ToNumber(const std::string& text, double* value) {
  char* end = nullptr;
  *value = std::strtod(text.c_str(), &end);
  return !text.empty() && end != nullptr && *end == '\0' && *value >= 0;
}

std::uint64_t TStates(double seconds) {
  return static_cast<std::uint64_t>(seconds * ti83::kClockHz + 0.5);
}

}  // namespace

const char* UsageText() {
  return "Usage: quorvane-sim [options] FILE.83p|FILE.8xp\n"
         "Runs a program file on the machine model: a TI-83 file (.83p) as Send(9prgm\n"
         "would, a TI-83 Plus/TI-84 Plus file (.8xp) as Asm(prgm would. Reports how\n"
         "it ended, its plane period and grey cycle rate, LCD timing violations, stray\n"
         "memory writes and the state it left the calculator in.\n"
         "\n"
         "Options:\n"
         "  --calculator NAME    ti83, ti83plus or ti84plus (default: ti83 for a .83p\n"
         "                       file, ti83plus for a .8xp file)\n"
         "  --15mhz              a TI-84 Plus started in 15 MHz mode (port 20h = 1)\n"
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
  auto number = [&](const std::string& text, const std::string& name, double* value) {
    if (ToNumber(text, value)) return true;
    *error = name + ": not a number: " + text;
    return false;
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
        *error = "unknown calculator: " + o->calculator + " (ti83, ti83plus or ti84plus)";
        return false;
      }
    } else if (arg == "--15mhz") {
      o->fast = true;
    } else if (arg == "--slow-lcd") {
      o->lcdGap = ti83::kLcdGapSlow;
    } else if (arg == "--seconds") {
      if (!need(i, 1, arg) || !number(argv[++i], arg, &o->seconds)) return false;
    } else if (arg == "--timer-hz") {
      if (!need(i, 1, arg) || !number(argv[++i], arg, &o->timerHz)) return false;
    } else if (arg == "--lcd-gap") {
      if (!need(i, 1, arg) || !number(argv[++i], arg, &value)) return false;
      o->lcdGap = static_cast<int>(value);
    } else if (arg == "--key-hold") {
      if (!need(i, 1, arg) || !number(argv[++i], arg, &o->keyHold)) return false;
    } else if (arg == "--scale") {
      if (!need(i, 1, arg) || !number(argv[++i], arg, &value)) return false;
      o->scale = static_cast<int>(value);
      if (o->scale < 1 || o->scale > 32) {
        *error = "--scale must be 1 to 32";
        return false;
      }
    } else if (arg == "--png") {
      if (!need(i, 1, arg)) return false;
      o->png = argv[++i];
    } else if (arg == "--key") {
      if (!need(i, 2, arg)) return false;
      PendingKey k{};
      if (!ti83::KeyFromName(argv[i + 1], &k.key)) {
        *error = "unknown key: " + std::string(argv[i + 1]);
        return false;
      }
      if (!number(argv[i + 2], arg, &k.at)) return false;
      keys.push_back(k);
      i += 2;
    } else if (arg == "--window") {
      double from = 0, to = 0;
      if (!need(i, 2, arg) || !number(argv[i + 1], arg, &from) || !number(argv[i + 2], arg, &to))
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
  if (o->fast && !o->calculator.empty() && o->calculator != "ti84plus") {
    *error = "--15mhz needs --calculator ti84plus";
    return false;
  }
  if (o->fast) o->calculator = "ti84plus";
  for (const PendingKey& k : keys)
    o->keys.push_back({k.key, TStates(k.at), TStates(k.at + o->keyHold)});
  return true;
}

}  // namespace sim
