#include "options.h"

#include <charconv>
#include <cmath>
#include <cstdio>
#include <span>
#include <string>
#include <vector>

#include "calcfile/calculator.h"
#include "cmdline/command_line.h"
#include "ti83model/programfile.h"

namespace sim {
namespace {

using calcfile::Fail;
using calcfile::Status;

// The widest line of the usage text, and where an option's text begins.
constexpr std::size_t kUsageWidth = 79;
constexpr std::size_t kOptionTextColumn = 23;

std::string Shown(double value) {
  char text[32];
  std::snprintf(text, sizeof text, "%g", value);
  return text;
}

// "a, b or c".
std::string Listed(const std::vector<std::string>& items, const char* last = " or ") {
  std::string text;
  for (std::size_t i = 0; i < items.size(); ++i)
    text += (i == 0 ? "" : i + 1 == items.size() ? last : ", ") + items[i];
  return text;
}

// The members that have a feature: their ids, or their names.
using MemberTest = bool (*)(const ti83::MachineSpec&);
std::vector<std::string> MemberIds(MemberTest has) {
  std::vector<std::string> ids;
  for (const ti83::MachineSpec& spec : ti83::Machines())
    if (has(spec)) ids.push_back(spec.id);
  return ids;
}
std::vector<std::string> MemberNames(MemberTest has) {
  std::vector<std::string> names;
  for (const ti83::MachineSpec& spec : ti83::Machines())
    if (has(spec)) names.push_back(spec.name);
  return names;
}
bool EveryMember(const ti83::MachineSpec&) {
  return true;
}
bool HasSpeedPort(const ti83::MachineSpec& spec) {
  return spec.speedPort;
}
bool HasLcdDelayPorts(const ti83::MachineSpec& spec) {
  return spec.lcdDelayPorts;
}

// The numbers the command line takes, each with its range. Seconds of
// calculator time stay within an hour, so every T-state count fits easily.
struct NumberRule {
  double low, high;
  bool whole;  // a whole number, no fraction
};
constexpr NumberRule kSeconds{0, 3600, false};
constexpr NumberRule kRate{0, 100000, false};
constexpr NumberRule kTStates{0, 100000, true};
constexpr NumberRule kScale{1, 32, true};

// A plain decimal number (no sign, blank or hexadecimal form) within the
// rule's range; NaN and infinities never are.
calcfile::Result<double> ParseNumber(const char* option, const std::string& text,
                                     const NumberRule& rule) {
  double v = 0;
  const char* end = text.data() + text.size();
  const auto result = std::from_chars(text.data(), end, v);
  const bool read =
      !text.empty() && text[0] != '-' && result.ec == std::errc() && result.ptr == end;
  if (read && v >= rule.low && v <= rule.high && (!rule.whole || v == std::floor(v))) return v;
  return Fail(std::string(option) + " must be " + (rule.whole ? "a whole number" : "a number") +
              " from " + Shown(rule.low) + " to " + Shown(rule.high) + ", not '" + text + "'");
}

// Reads a number option's value into `into`.
template <typename T>
Status ReadNumber(const char* name, const std::string& text, const NumberRule& rule, T& into) {
  const calcfile::Result<double> n = ParseNumber(name, text, rule);
  if (!n) return n.error();
  into = static_cast<T>(*n);
  return {};
}

// The settings of ports 29h-2Ch that --lcd-waits takes: wait states times factor.
struct WaitSetting {
  const char* name;
  int factor;
  const char* note;  // for the usage text
};
constexpr WaitSetting kWaitSettings[] = {
    {"os", 1, "the OS's, 5 a port access at 6 MHz; default"}, {"double", 2, ""}, {"off", 0, ""}};

std::vector<std::string> WaitSettingNames(bool withNotes) {
  std::vector<std::string> names;
  for (const WaitSetting& w : kWaitSettings)
    names.push_back(w.name + (withNotes && *w.note ? std::string(" (") + w.note + ")" : ""));
  return names;
}

std::uint64_t TStates(double seconds) {
  return static_cast<std::uint64_t>(seconds * ti83::kClockHz + 0.5);
}

// What the options given so far make; a key's release waits for --key-hold.
struct Parse {
  struct PendingKey {
    ti83::Key key;
    double at;
  };
  Options options;
  std::vector<PendingKey> keys;
};

using Values = std::span<const std::string>;

// One option of the command line: its name, the values it takes as the
// usage names them, what it makes of them, and its line of the usage.
struct OptionRow {
  const char* name;
  const char* values;  // "" for none; one word a value
  Status (*take)(const char* name, Values values, Parse& parse);
  std::string (*help)();
  const char* alias = nullptr;

  int ValueCount() const {
    int count = 0;
    for (const char* c = values; *c; ++c)
      if (c[0] != ' ' && (c[1] == ' ' || c[1] == '\0')) ++count;
    return count;
  }
};

const OptionRow kOptionRows[] = {
    {"--calculator", "NAME",
     [](const char*, Values v, Parse& p) -> Status {
       p.options.calculator = v[0];
       if (ti83::SpecFromId(p.options.calculator) == nullptr)
         return Fail("unknown calculator: " + p.options.calculator + " (" +
                     Listed(MemberIds(EveryMember)) + ")");
       return {};
     },
     [] {
       // The member each kind of file runs on unless another is named.
       std::vector<std::string> defaults;
       for (const calcfile::Calculator* c : calcfile::kCalculators)
         for (const ti83::MachineSpec& spec : ti83::Machines())
           if (ti83::FormExtension(spec.form) == "." + std::string(c->extension) &&
               &spec == &ti83::FirstMachine(spec.form))
             defaults.push_back(std::string(spec.id) + " for a ." + std::string(c->extension) +
                                " file");
       return Listed(MemberIds(EveryMember)) + " (default: " + Listed(defaults, ", ") + ")";
     }},
    {"--15mhz", "",
     [](const char*, Values, Parse& p) -> Status {
       p.options.fast = true;
       return {};
     },
     [] {
       return "a " + Listed(MemberNames(HasSpeedPort)) + " started in 15 MHz mode (port 20h = 1)";
     }},
    {"--lcd-waits", "W",
     [](const char* name, Values v, Parse& p) -> Status {
       for (const WaitSetting& w : kWaitSettings)
         if (std::string(v[0]) == w.name) {
           p.options.lcdWaits = w.factor;
           p.options.lcdWaitsGiven = true;
           return {};
         }
       return Fail(std::string(name) + " must be " + Listed(WaitSettingNames(false)) + ", not '" +
                   v[0] + "'");
     },
     [] {
       return "the LCD's wait states on a " + Listed(MemberNames(HasLcdDelayPorts)) +
              " (ports 29h-2Ch): " + Listed(WaitSettingNames(true));
     }},
    {"--slow-lcd", "",
     [](const char*, Values, Parse& p) -> Status {
       p.options.lcdGap = ti83::kLcdGapSlow;
       return {};
     },
     [] { return std::string("an LCD driver that needs twice the usual gap"); }},
    {"--seconds", "N",
     [](const char* name, Values v, Parse& p) {
       return ReadNumber(name, v[0], kSeconds, p.options.seconds);
     },
     [] { return "budget of calculator time (default " + Shown(Options{}.seconds) + ")"; }},
    {"--key", "NAME AT",
     [](const char* name, Values v, Parse& p) -> Status {
       Parse::PendingKey key{};
       if (!ti83::KeyFromName(v[0], &key.key)) return Fail("unknown key: " + std::string(v[0]));
       const calcfile::Result<double> at = ParseNumber(name, v[1], kSeconds);
       if (!at) return at.error();
       key.at = *at;
       p.keys.push_back(key);
       return {};
     },
     [] {
       return "press a key AT seconds, held " + Shown(Options{}.keyHold) + " s; NAME is " +
              Listed(ti83::KeyNames()) + " (repeatable)";
     }},
    {"--key-hold", "S",
     [](const char* name, Values v, Parse& p) {
       return ReadNumber(name, v[0], kSeconds, p.options.keyHold);
     },
     [] {
       return "how long a scheduled key stays down (default " + Shown(Options{}.keyHold) + ")";
     }},
    {"--timer-hz", "HZ",
     [](const char* name, Values v, Parse& p) {
       return ReadNumber(name, v[0], kRate, p.options.timerHz);
     },
     [] {
       std::vector<std::string> rates;
       for (const ti83::MachineSpec& spec : ti83::Machines())
         rates.push_back(Shown(spec.timerHz) + " on the " + spec.name);
       return "timer interrupt rate (default: the calculator's, " + Listed(rates, ", ") + ")";
     }},
    {"--lcd-gap", "T",
     [](const char* name, Values v, Parse& p) {
       return ReadNumber(name, v[0], kTStates, p.options.lcdGap);
     },
     [] {
       return "time the LCD driver needs between accesses, in T-states at 6 MHz (default " +
              Shown(ti83::kLcdGapNormal) + ", " +
              Shown(ti83::kLcdGapNormal / ti83::kClockHz * 1e6) + " us)";
     }},
    {"--png", "FILE",
     [](const char* name, Values v, Parse& p) -> Status {
       p.options.png = v[0];
       if (p.options.png.empty())
         return Fail(std::string(name) + " needs a file name, not an empty value");
       return {};
     },
     [] {
       return "write the screen as a person sees it, in the desktop preview's greys: each "
              "pixel's grey from its dark time in the last " +
              Shown(Options{}.greySeconds) + " s of the run (whole grey cycles)";
     }},
    {"--window", "FROM TO",
     [](const char* name, Values v, Parse& p) -> Status {
       const calcfile::Result<double> from = ParseNumber(name, v[0], kSeconds);
       if (!from) return from.error();
       const calcfile::Result<double> to = ParseNumber(name, v[1], kSeconds);
       if (!to) return to.error();
       if (*to <= *from) return Fail(std::string(name) + ": TO must come after FROM");
       p.options.window = std::make_pair(*from, *to);
       return {};
     },
     [] { return std::string("integrate the picture over FROM..TO seconds instead"); }},
    {"--scale", "N",
     [](const char* name, Values v, Parse& p) {
       return ReadNumber(name, v[0], kScale, p.options.scale);
     },
     [] {
       return "pixels per calculator pixel in the PNG (default " + Shown(Options{}.scale) + ")";
     }},
    {"--help", "",
     [](const char*, Values, Parse& p) -> Status {
       p.options.help = true;
       return {};
     },
     [] { return std::string("show this text"); }, "-h"},
};

// An option row as the command-line reader takes it: its names and values.
struct ReaderRow {
  std::vector<std::string> names;
  std::string value;
  bool fileName = false;
  const OptionRow* row = nullptr;
  int ValueCount() const { return row->ValueCount(); }
};

const std::vector<ReaderRow>& ReaderRows() {
  static const std::vector<ReaderRow> rows = [] {
    std::vector<ReaderRow> built;
    for (const OptionRow& row : kOptionRows) {
      std::vector<std::string> names{row.name};
      if (row.alias != nullptr) names.emplace_back(row.alias);
      built.push_back({names, row.values, false, &row});
    }
    return built;
  }();
  return rows;
}

// Options for a feature only some members have: the calculator given must
// have it; with none given, the first member that has it.
struct MemberFeature {
  const char* option;
  bool (*wanted)(const Options&);
  MemberTest has;
};
const MemberFeature kMemberFeatures[] = {
    {"--15mhz", [](const Options& o) { return o.fast; }, HasSpeedPort},
    {"--lcd-waits", [](const Options& o) { return o.lcdWaitsGiven; }, HasLcdDelayPorts},
};

Status ChooseMember(const MemberFeature& feature, Options& o) {
  if (!feature.wanted(o)) return {};
  const ti83::MachineSpec* given = ti83::SpecFromId(o.calculator);
  if (given != nullptr && !feature.has(*given))
    return Fail(std::string(feature.option) + " needs --calculator " +
                Listed(MemberIds(feature.has)));
  if (given == nullptr)
    for (const ti83::MachineSpec& spec : ti83::Machines())
      if (given == nullptr && feature.has(spec)) given = &spec;
  if (given == nullptr) return Fail(std::string(feature.option) + ": no calculator has it");
  o.calculator = given->id;
  return {};
}

// Text as lines of at most kUsageWidth characters, the first begun with
// `first`, the others with `rest`.
std::string Wrapped(const std::string& text, const std::string& first, const std::string& rest) {
  std::string out, line = first;
  bool lineHasWords = false;
  std::size_t at = 0;
  while (at < text.size()) {
    const std::size_t end = std::min(text.find(' ', at), text.size());
    const std::string word = text.substr(at, end - at);
    at = end + 1;
    if (lineHasWords && line.size() + 1 + word.size() > kUsageWidth) {
      out += line + "\n";
      line = rest;
      lineHasWords = false;
    }
    line += (lineHasWords ? " " : "") + word;
    lineHasWords = true;
  }
  return out + line + "\n";
}

// "FILE.83p|FILE.8xp": a file of each calculator.
std::string FileNames() {
  std::string text;
  for (const calcfile::Calculator* c : calcfile::kCalculators)
    text += (text.empty() ? "FILE." : "|FILE.") + std::string(c->extension);
  return text;
}

}  // namespace

std::string UsageText() {
  std::vector<std::string> runs;
  for (const calcfile::Calculator* c : calcfile::kCalculators)
    runs.push_back("a " + std::string(c->models) + " file (." + std::string(c->extension) +
                   ") as " + std::string(c->runCommand) + " would");
  std::string text = "Usage: quorvane-sim [options] " + FileNames() + "\n";
  text += Wrapped("Runs a program file on the machine model: " + Listed(runs, ", ") +
                      ". Reports how it ended, its plane period and grey cycle rate against the "
                      "goal of 25 grey cycles a second, LCD timing violations, stray memory "
                      "writes and the state it left the calculator in.",
                  "", "");
  text += "\nOptions:\n";
  const std::string indent(kOptionTextColumn, ' ');
  for (const OptionRow& row : kOptionRows) {
    std::string head = "  " + std::string(row.name) + (*row.values ? " " : "") + row.values;
    head.resize(std::max(head.size() + 1, kOptionTextColumn), ' ');
    text += Wrapped(row.help(), head, indent);
  }
  text += "\n";
  text += Wrapped(
      "Exit status: 0 when the program returned with the calculator sound, no violation and its "
      "planes within the goal, 1 when the run found a fault (a missed goal included), 2 on a "
      "usage or file error.",
      "", "");
  return text;
}

calcfile::Result<Options> ParseOptions(int argc, char** argv) {
  Parse parse;
  Options& o = parse.options;
  const calcfile::Result<toolfiles::Next> read = toolfiles::ReadCommandLine<ReaderRow>(
      {argv + 1, argv + argc}, ReaderRows(),
      [&](const ReaderRow& r,
          const std::vector<std::string>& values) -> calcfile::Result<toolfiles::Next> {
        if (const Status taken = r.row->take(r.row->name, Values(values), parse); !taken)
          return taken.error();
        return toolfiles::Next::Go;
      },
      [&](const std::string& word) -> Status {
        if (!o.file.empty()) return Fail("more than one file given");
        o.file = word;
        return {};
      });
  if (!read) return read.error();
  if (o.help) return o;
  if (o.file.empty()) return Fail("no program file given");
  for (const MemberFeature& feature : kMemberFeatures)
    if (const Status chosen = ChooseMember(feature, o); !chosen) return chosen.error();
  for (const Parse::PendingKey& k : parse.keys)
    o.keys.push_back({k.key, TStates(k.at), TStates(k.at + o.keyHold)});
  return o;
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
