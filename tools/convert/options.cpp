// Reading the command line into Options, refusing anything out of range.
#include "options.h"

#include <sys/stat.h>

#include <algorithm>
#include <charconv>
#include <map>
#include <optional>
#include <string>
#include <vector>

#include "cmdline/command_line.h"
#include "picture_limits.h"

namespace convert {

namespace {

// A whole decimal number within [low, high], nothing else around it.
bool ParseNumber(const std::string& s, long long low, long long high, long long& value) {
  const char* end = s.data() + s.size();
  const auto result = std::from_chars(s.data(), end, value);
  return !s.empty() && result.ec == std::errc() && result.ptr == end && value >= low &&
         value <= high;
}

// count comma-separated numbers within [low, high].
bool ParseList(const std::string& text, int count, long long low, long long high, int* out) {
  std::vector<std::string> parts(1);
  for (const char c : text) {
    if (c == ',')
      parts.emplace_back();
    else
      parts.back() += c;
  }
  if (parts.size() != std::size_t(count)) return false;
  for (int i = 0; i < count; ++i) {
    long long value = 0;
    if (!ParseNumber(parts[i], low, high, value)) return false;
    out[i] = int(value);
  }
  return true;
}

bool EndsWith(const std::string& s, char c) {
  return !s.empty() && s.back() == c;
}

// The calculators' ids, quoted and joined, as "'ti83' or 'ti83plus'".
std::string CalculatorIds(const std::string& last, const std::string& quote = "'") {
  std::string ids;
  for (std::size_t i = 0; i < calcfile::kCalculatorCount; ++i) {
    if (i > 0) ids += i + 1 == calcfile::kCalculatorCount ? last : ", ";
    ids += quote + std::string(calcfile::kCalculators[i]->id) + quote;
  }
  return ids;
}

// A number with commas between groups of three digits: "10,000,000".
std::string Thousands(long long value) {
  std::string digits = std::to_string(value);
  for (int at = int(digits.size()) - 3; at > 0; at -= 3) digits.insert(std::size_t(at), ",");
  return digits;
}

bool IsFolder(const std::string& path) {
  struct stat info {};
  return ::stat(path.c_str(), &info) == 0 && S_ISDIR(info.st_mode);
}

}  // namespace

std::string CompleteBaseName(const std::string& path) {
  std::string name = path.substr(path.rfind('/') + 1);
  const std::size_t dot = name.rfind('.');
  if (dot != std::string::npos) name.resize(dot);
  return name;
}

namespace {

// What the options have said so far, beyond Options itself.
struct Parsing {
  Options& options;
  bool seenSeconds = false, seenKey = false, seenRegion = false;
  const calcfile::Calculator* chosen = nullptr;  // by --calculator
};

// One option: its names, its value, what it does and what --help says of it.
struct OptionRow {
  std::vector<std::string> names;      // "-o", "--output"
  std::string value;                   // the value's name in the help; empty: it takes none
  bool fileName = false;               // the value names a file, so it may not be empty
  Command command = Command::Convert;  // Help and Version end the reading at once
  // Applies the value; null for Help and Version.
  calcfile::Status (*apply)(const std::string& value, Parsing& parsing) = nullptr;
  std::string help;  // the lines that describe it
};

std::string Number(long long value) {
  return std::to_string(value);
}

std::string DefaultThresholds() {
  const int* t = calcfile::kDefaultThresholds;
  return Number(t[0]) + "," + Number(t[1]) + "," + Number(t[2]) + "," + Number(t[3]);
}

// The calculators' line in --calculator's help.
std::string CalculatorLines() {
  std::string lines;
  for (const calcfile::Calculator* c : calcfile::kCalculators)
    lines += "\n  " + std::string(c->id) + ": a ." + std::string(c->extension) + " file for the " +
             std::string(c->models) + ",\n    run with " + std::string(c->runCommand) + "NAME";
  return lines;
}

std::string TemplateLines() {
  std::string lines;
  for (const calcfile::Calculator* c : calcfile::kCalculators)
    lines += "\n" + std::string(c->templateName) + " for " + std::string(c->id) + ",";
  return lines;
}

// Keeps a file name as given, in the field of Options the option fills.
template <std::string Options::*field>
calcfile::Status SetFileName(const std::string& value, Parsing& p) {
  p.options.*field = value;
  return {};
}

calcfile::Status SetName(const std::string& value, Parsing& p) {
  // The name box shows and keeps lower-case letters as capitals. Only ASCII
  // is made upper case: "ß" must not turn into "SS".
  std::string name = value;
  for (char& c : name)
    if (c >= 'a' && c <= 'z') c = char(c - 'a' + 'A');
  if (!calcfile::IsValidProgramName(name))
    return calcfile::Fail("invalid program name '" + value + "' (1 to " +
                          Number(calcfile::kMaxNameLength) +
                          " characters, A-Z first, then A-Z or 0-9)");
  p.options.settings.name = name;
  return {};
}

calcfile::Status SetSeconds(const std::string& value, Parsing& p) {
  long long seconds = 0;
  if (!ParseNumber(value, 0, calcfile::kMaxSeconds, seconds))
    return calcfile::Fail("--seconds must be a whole number from 0 to " +
                          Number(calcfile::kMaxSeconds) + ", not '" + value + "'");
  p.options.settings.endByTime = true;
  p.options.settings.seconds = int(seconds);
  p.seenSeconds = true;
  return {};
}

calcfile::Status SetKey(const std::string& value, Parsing& p) {
  if (value != "enter" && value != "clear")
    return calcfile::Fail("--key must be 'enter' or 'clear', not '" + value + "'");
  p.options.settings.endByTime = false;
  p.options.settings.keyEnter = value == "enter";
  p.seenKey = true;
  return {};
}

calcfile::Status SetThresholds(const std::string& value, Parsing& p) {
  if (!ParseList(value, 4, 0, calcfile::kMaxThreshold, p.options.thresholds))
    return calcfile::Fail("--thresholds must be four numbers from 0 to " +
                          Number(calcfile::kMaxThreshold) + ", as T1,T2,T3,T4, not '" + value +
                          "'");
  return {};
}

calcfile::Status SetRegion(const std::string& value, Parsing& p) {
  int r[4];
  if (!ParseList(value, 4, 0, 1000000, r) || r[2] < 1 || r[3] < 1)
    return calcfile::Fail("--region must be X,Y,W,H with X,Y at least 0 and W,H at least 1, not '" +
                          value + "'");
  p.options.region = {r[0], r[1], r[2], r[3]};
  p.seenRegion = true;
  return {};
}

calcfile::Status SetSeed(const std::string& value, Parsing& p) {
  long long seed = 0;
  if (!ParseNumber(value, 0, UINT32_MAX, seed))
    return calcfile::Fail("--seed must be a whole number from 0 to " + Number(UINT32_MAX) +
                          ", not '" + value + "'");
  p.options.seed = std::uint32_t(seed);
  return {};
}

calcfile::Status SetCalculator(const std::string& value, Parsing& p) {
  p.chosen = calcfile::CalculatorById(value);
  if (p.chosen == nullptr)
    return calcfile::Fail("--calculator must be " + CalculatorIds(" or ") + ", not '" + value +
                          "'");
  return {};
}

// Every option, in the order --help lists them.
const std::vector<OptionRow>& OptionTable() {
  using calcfile::kDefaultCalculator;
  static const std::vector<OptionRow> table = {
      {{"-o", "--output"},
       "FILE|DIR/",
       true,
       Command::Convert,
       SetFileName<&Options::output>,
       "the program file to write; with a folder (a trailing\n"
       "slash or an existing folder) each PICTURE.ext becomes\n"
       "DIR/PICTURE." +
           std::string(kDefaultCalculator.extension) + " (or the calculator's extension)"},
      {{"--calculator"},
       CalculatorIds("|", ""),
       false,
       Command::Convert,
       SetCalculator,
       "the calculator (default: from the output's\nextension, else " +
           std::string(kDefaultCalculator.id) + "):" + CalculatorLines()},
      {{"--name"},
       "NAME",
       false,
       Command::Convert,
       SetName,
       "the program's name on the calculator: 1 to " + Number(calcfile::kMaxNameLength) +
           "\ncharacters, A-Z first, then A-Z or 0-9; lower case\nis made upper case (default " +
           calcfile::kDefaultName + ")"},
      {{"--seconds"},
       "N",
       false,
       Command::Convert,
       SetSeconds,
       "end after N seconds, 0 to " + Number(calcfile::kMaxSeconds) + " (default " +
           Number(calcfile::kDefaultSeconds) + ")"},
      {{"--key"},
       "enter|clear",
       false,
       Command::Convert,
       SetKey,
       "end at a key press instead of after a time"},
      {{"--thresholds"},
       "T1,T2,T3,T4",
       false,
       Command::Convert,
       SetThresholds,
       "the grey thresholds, 0 to " + Number(calcfile::kMaxThreshold) +
           " each, for black, dark\ngrey, grey and light grey (default " + DefaultThresholds() +
           ");\nwith --dither they shape the tone instead: a higher\n"
           "value darkens the tones around its grey"},
      {{"--dither"},
       "",
       false,
       Command::Convert,
       [](const std::string&, Parsing& p) -> calcfile::Status {
         p.options.settings.grading = calcfile::Grading::Dithered;
         return {};
       },
       "the dithered grading: the region's exact light, its\n"
       "tones spread over the five shades so that the\n"
       "screen, seen from arm's length, looks like the\n"
       "picture (default: the bands of the thresholds)"},
      {{"--region"},
       "X,Y,W,H",
       false,
       Command::Convert,
       SetRegion,
       "the part of the picture to use: W x H pixels from\n"
       "column X, row Y; it must lie inside the picture\n(default 0,0," +
           Number(calcfile::kScreenWidth) + "," + Number(calcfile::kScreenHeight) +
           ", the calculator screen)"},
      {{"--entire"},
       "",
       false,
       Command::Convert,
       [](const std::string&, Parsing& p) -> calcfile::Status {
         p.options.entire = true;
         return {};
       },
       "use the entire picture"},
      {{"--seed"},
       "N",
       false,
       Command::Convert,
       SetSeed,
       "seed of the random grey planes, 0 to " + Number(UINT32_MAX) +
           "\n(default: the clock in whole seconds)"},
      {{"--preview"},
       "FILE.png",
       true,
       Command::Convert,
       SetFileName<&Options::preview>,
       "also write the " + Number(calcfile::kCaptureWidth) + "x" +
           Number(calcfile::kCaptureHeight) +
           " grey preview (one picture only),\ndithered with --dither"},
      {{"--template"},
       "FILE",
       true,
       Command::Convert,
       SetFileName<&Options::templatePath>,
       "the program template (default: the calculator's," + TemplateLines() +
           "\nin $XDG_CONFIG_HOME/Quorvane, then beside this\n"
           "program, then in ../share/quorvane from this\n"
           "program's folder, then in quorvane/ of each\n"
           "$XDG_DATA_DIRS folder)"},
      {{"-h", "--help"}, "", false, Command::Help, nullptr, "show this help and exit"},
      {{"--version"}, "", false, Command::Version, nullptr, "show the version and exit"},
  };
  return table;
}

// The calculator the output names by its extension (.83p, .8xp), if any.
const calcfile::Calculator* NamedByOutput(const Options& options) {
  if (options.outputIsFolder) return nullptr;
  const std::string base = options.output.substr(options.output.rfind('/') + 1);
  const std::size_t dot = base.rfind('.');
  return dot != std::string::npos ? calcfile::CalculatorByExtension(base.substr(dot + 1)) : nullptr;
}

// In a folder, two pictures of one name would overwrite each other's file.
calcfile::Status CheckFolderNames(const Options& options) {
  std::map<std::string, std::string> firstOfName;
  for (const std::string& picture : options.pictures) {
    const std::string name = CompleteBaseName(picture);
    const auto [earlier, fresh] = firstOfName.emplace(name, picture);
    if (!fresh)
      return calcfile::Fail("'" + earlier->second + "' and '" + picture +
                            "' would both be written to " + name + "." +
                            std::string(options.calculator->extension));
  }
  return {};
}

// The checks of the options as a whole, once all are read.
calcfile::Status Finish(Parsing& p) {
  Options& options = p.options;
  auto bad = [](const std::string& message) { return calcfile::Fail(message); };
  if (p.seenSeconds && p.seenKey) return bad("--seconds and --key cannot be used together");
  if (p.seenRegion && options.entire) return bad("--region and --entire cannot be used together");
  if (options.pictures.empty()) return bad("no picture given");
  if (options.output.empty())
    return bad("no output given (-o FILE." + std::string(calcfile::kDefaultCalculator.extension) +
               " or -o DIR/)");
  options.outputIsFolder = EndsWith(options.output, '/') || IsFolder(options.output);
  if (options.pictures.size() > 1 && !options.outputIsFolder)
    return bad("several pictures need a folder as output (-o DIR/)");
  // A file named with a calculator's extension names it; it must not
  // contradict --calculator. Any other name takes the calculator given, or
  // the default one.
  const calcfile::Calculator* named = NamedByOutput(options);
  if (p.chosen != nullptr && named != nullptr && p.chosen != named)
    return bad("the output " + options.output + " is a " + std::string(named->models) +
               " program file, but --calculator is " + std::string(p.chosen->id));
  options.calculator = p.chosen ? p.chosen : named ? named : &calcfile::kDefaultCalculator;
  if (options.pictures.size() > 1 && !options.preview.empty())
    return bad("--preview works with one picture only");
  return options.outputIsFolder ? CheckFolderNames(options) : calcfile::Status{};
}

}  // namespace

calcfile::Result<Command> ParseArguments(const std::vector<std::string>& args, Options& options) {
  Parsing parsing{options};
  Command command = Command::Convert;
  const calcfile::Result<toolfiles::Next> read = toolfiles::ReadCommandLine<OptionRow>(
      args, OptionTable(),
      [&](const OptionRow& row,
          const std::vector<std::string>& values) -> calcfile::Result<toolfiles::Next> {
        command = row.command;
        if (command != Command::Convert) return toolfiles::Next::Stop;
        const std::string value = values.empty() ? std::string() : values.front();
        if (calcfile::Status applied = row.apply(value, parsing); !applied) return applied.error();
        return toolfiles::Next::Go;
      },
      [&](const std::string& picture) {
        options.pictures.push_back(picture);
        return calcfile::Status{};
      });
  if (!read) return read.error();
  if (command != Command::Convert) return command;
  if (calcfile::Status whole = Finish(parsing); !whole) return whole.error();
  return Command::Convert;
}

std::string UsageText() {
  std::string extensions, calculators;
  for (const calcfile::Calculator* c : calcfile::kCalculators) {
    extensions += (extensions.empty() ? "FILE." : "|FILE.") + std::string(c->extension);
    calculators += (calculators.empty() ? "" : " or ") + std::string(c->models);
  }
  std::string text = "Usage: quorvane-convert [options] PICTURE... -o " + extensions + "|DIR/\n" +
                     "Turns pictures into " + calculators + " program files that show them\n" +
                     "in four greys plus white.\n\n";
  // Each option's names and value, then its lines from the column below;
  // names too long for it stand on a line of their own.
  constexpr std::size_t kHelpColumn = 27;
  for (const OptionRow& row : OptionTable()) {
    std::string head = "  ";
    for (const std::string& name : row.names) head += (head.size() > 2 ? ", " : "") + name;
    if (!row.value.empty()) head += " " + row.value;
    text += head.size() < kHelpColumn ? head + std::string(kHelpColumn - head.size(), ' ')
                                      : head + "\n" + std::string(kHelpColumn, ' ');
    for (const char c : row.help)
      text += c == '\n' ? "\n" + std::string(kHelpColumn, ' ') : std::string(1, c);
    text += "\n";
  }
  text += "\nPictures may be BMP or any format Qt reads, at most " +
          Thousands(picture::kMaxFileBytes) + " bytes and from\n" + Number(picture::kMinWidth) +
          "x" + Number(picture::kMinHeight) + " to " + Number(picture::kMaxWidth) + "x" +
          Number(picture::kMaxHeight) + " pixels.\n" +
          "Exit status: 0 all written, 1 a picture or a file failed, 2 bad arguments.\n";
  return text;
}

}  // namespace convert
