// Reading the command line into Options, refusing anything out of range.
#include "options.h"

#include <sys/stat.h>

#include <algorithm>
#include <charconv>
#include <map>
#include <string>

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

bool StartsWith(const std::string& s, const char* prefix) {
  return s.rfind(prefix, 0) == 0;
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

calcfile::Result<Command> ParseArguments(const std::vector<std::string>& args, Options& options) {
  bool seenSeconds = false, seenKey = false, seenRegion = false, onlyPictures = false;
  const calcfile::Calculator* chosen = nullptr;  // by --calculator
  auto bad = [](const std::string& message) { return calcfile::Fail(message); };

  for (std::size_t i = 0; i < args.size(); ++i) {
    std::string arg = args[i];
    if (onlyPictures || !StartsWith(arg, "-") || arg == "-") {
      options.pictures.push_back(arg);
      continue;
    }
    if (arg == "--") {
      onlyPictures = true;
      continue;
    }
    if (arg == "-h" || arg == "--help") return Command::Help;
    if (arg == "--version") return Command::Version;
    if (arg == "--entire") {
      options.entire = true;
      continue;
    }
    if (arg == "--dither") {
      options.settings.grading = calcfile::Grading::Dithered;
      continue;
    }

    // Every other option takes a value, as "--opt VALUE" or "--opt=VALUE".
    std::string value;
    const std::size_t eq = arg.find('=');
    if (StartsWith(arg, "--") && eq != std::string::npos && eq > 0) {
      value = arg.substr(eq + 1);
      arg.resize(eq);
    } else {
      static const char* const kWithValue[] = {
          "-o",       "--output", "--name",    "--seconds",  "--key",       "--thresholds",
          "--region", "--seed",   "--preview", "--template", "--calculator"};
      if (std::find(std::begin(kWithValue), std::end(kWithValue), arg) == std::end(kWithValue))
        return bad("unknown option '" + arg + "'");
      if (i + 1 >= args.size()) return bad("option '" + arg + "' needs a value");
      value = args[++i];
    }

    // An empty file name would be ignored or opened as nothing at all.
    if (value.empty() &&
        (arg == "-o" || arg == "--output" || arg == "--preview" || arg == "--template"))
      return bad("option '" + arg + "' needs a file name, not an empty value");

    long long number = 0;
    if (arg == "-o" || arg == "--output") {
      options.output = value;
    } else if (arg == "--name") {
      // The name box shows and keeps lower-case letters as capitals. Only
      // ASCII is made upper case: "ß" must not turn into "SS".
      std::string name = value;
      for (char& c : name)
        if (c >= 'a' && c <= 'z') c = char(c - 'a' + 'A');
      if (!calcfile::IsValidProgramName(name))
        return bad("invalid program name '" + value +
                   "' (1 to 8 characters, A-Z first, then A-Z or 0-9)");
      options.settings.name = name;
    } else if (arg == "--seconds") {
      if (!ParseNumber(value, 0, calcfile::kMaxSeconds, number))
        return bad("--seconds must be a whole number from 0 to " +
                   std::to_string(calcfile::kMaxSeconds) + ", not '" + value + "'");
      options.settings.endByTime = true;
      options.settings.seconds = int(number);
      seenSeconds = true;
    } else if (arg == "--key") {
      if (value != "enter" && value != "clear")
        return bad("--key must be 'enter' or 'clear', not '" + value + "'");
      options.settings.endByTime = false;
      options.settings.keyEnter = value == "enter";
      seenKey = true;
    } else if (arg == "--thresholds") {
      if (!ParseList(value, 4, 0, calcfile::kMaxThreshold, options.thresholds))
        return bad("--thresholds must be four numbers from 0 to " +
                   std::to_string(calcfile::kMaxThreshold) + ", as T1,T2,T3,T4, not '" + value +
                   "'");
    } else if (arg == "--region") {
      int r[4];
      if (!ParseList(value, 4, 0, 1000000, r) || r[2] < 1 || r[3] < 1)
        return bad("--region must be X,Y,W,H with X,Y at least 0 and W,H at least 1, not '" +
                   value + "'");
      options.region = {r[0], r[1], r[2], r[3]};
      seenRegion = true;
    } else if (arg == "--seed") {
      if (!ParseNumber(value, 0, UINT32_MAX, number))
        return bad("--seed must be a whole number from 0 to " + std::to_string(UINT32_MAX) +
                   ", not '" + value + "'");
      options.seed = std::uint32_t(number);
    } else if (arg == "--preview") {
      options.preview = value;
    } else if (arg == "--template") {
      options.templatePath = value;
    } else if (arg == "--calculator") {
      chosen = calcfile::CalculatorById(value);
      if (chosen == nullptr)
        return bad("--calculator must be " + CalculatorIds(" or ") + ", not '" + value + "'");
    } else {
      return bad("unknown option '" + arg + "'");
    }
  }

  if (seenSeconds && seenKey) return bad("--seconds and --key cannot be used together");
  if (seenRegion && options.entire) return bad("--region and --entire cannot be used together");
  if (options.pictures.empty()) return bad("no picture given");
  if (options.output.empty())
    return bad("no output given (-o FILE." + std::string(calcfile::kDefaultCalculator.extension) +
               " or -o DIR/)");
  options.outputIsFolder = EndsWith(options.output, '/') || IsFolder(options.output);
  if (options.pictures.size() > 1 && !options.outputIsFolder)
    return bad("several pictures need a folder as output (-o DIR/)");
  // A file named with a calculator's extension (.83p, .8xp) names it; it must
  // not contradict --calculator. Any other name takes the calculator given,
  // or the default one.
  const calcfile::Calculator* named = nullptr;
  if (!options.outputIsFolder) {
    const std::string base = options.output.substr(options.output.rfind('/') + 1);
    const std::size_t dot = base.rfind('.');
    if (dot != std::string::npos) named = calcfile::CalculatorByExtension(base.substr(dot + 1));
  }
  if (chosen != nullptr && named != nullptr && chosen != named)
    return bad("the output " + options.output + " is a " + std::string(named->models) +
               " program file, but --calculator is " + std::string(chosen->id));
  options.calculator = chosen ? chosen : named ? named : &calcfile::kDefaultCalculator;
  if (options.pictures.size() > 1 && !options.preview.empty())
    return bad("--preview works with one picture only");
  // In a folder, two pictures of one name would overwrite each other's file.
  if (options.outputIsFolder) {
    std::map<std::string, std::string> firstOfName;
    for (const std::string& picture : options.pictures) {
      const std::string name = CompleteBaseName(picture);
      const auto [earlier, fresh] = firstOfName.emplace(name, picture);
      if (!fresh)
        return bad("'" + earlier->second + "' and '" + picture + "' would both be written to " +
                   name + "." + std::string(options.calculator->extension));
    }
  }
  return Command::Convert;
}

std::string UsageText() {
  using calcfile::kDefaultCalculator;
  std::string extensions, calculators, calculatorLines;
  for (const calcfile::Calculator* c : calcfile::kCalculators) {
    extensions += (extensions.empty() ? "FILE." : "|FILE.") + std::string(c->extension);
    calculators += (calculators.empty() ? "" : " or ") + std::string(c->models);
    calculatorLines += "                             " + std::string(c->id) + ": a ." +
                       std::string(c->extension) + " file for the " + std::string(c->models) +
                       ",\n                               run with " + std::string(c->runCommand) +
                       "NAME\n";
  }
  std::string text =
      "Usage: quorvane-convert [options] PICTURE... -o " + extensions + "|DIR/\n" +
      "Turns pictures into " + calculators + " program files that show them\n" +
      "in four greys plus white.\n\n" +
      "  -o, --output FILE|DIR/   the program file to write; with a folder (a trailing\n"
      "                           slash or an existing folder) each PICTURE.ext becomes\n"
      "                           DIR/PICTURE." +
      std::string(kDefaultCalculator.extension) + " (or the calculator's extension)\n" +
      "  --calculator " + CalculatorIds("|", "") + "\n" +
      "                           the calculator (default: from the output's\n"
      "                           extension, else " +
      std::string(kDefaultCalculator.id) + "):\n" + calculatorLines +
      "  --name NAME              the program's name on the calculator: 1 to " +
      std::to_string(calcfile::kMaxNameLength) + "\n" +
      "                           characters, A-Z first, then A-Z or 0-9; lower case\n"
      "                           is made upper case (default " +
      calcfile::kDefaultName + ")\n" + "  --seconds N              end after N seconds, 0 to " +
      std::to_string(calcfile::kMaxSeconds) + " (default " +
      std::to_string(calcfile::kDefaultSeconds) + ")\n" +
      "  --key enter|clear        end at a key press instead of after a time\n"
      "  --thresholds T1,T2,T3,T4 the grey thresholds, 0 to " +
      std::to_string(calcfile::kMaxThreshold) + " each, for black, dark\n" +
      "                           grey, grey and light grey (default " +
      std::to_string(calcfile::kDefaultThresholds[0]) + "," +
      std::to_string(calcfile::kDefaultThresholds[1]) + "," +
      std::to_string(calcfile::kDefaultThresholds[2]) + "," +
      std::to_string(calcfile::kDefaultThresholds[3]) + ");\n" +
      "                           with --dither they shape the tone instead: a higher\n"
      "                           value darkens the tones around its grey\n"
      "  --dither                 the dithered grading: the region's exact light, its\n"
      "                           tones spread over the five shades so that the\n"
      "                           screen, seen from arm's length, looks like the\n"
      "                           picture (default: the bands of the thresholds)\n"
      "  --region X,Y,W,H         the part of the picture to use: W x H pixels from\n"
      "                           column X, row Y; it must lie inside the picture\n"
      "                           (default 0,0," +
      std::to_string(Options{}.region.width) + "," + std::to_string(Options{}.region.height) +
      ", the calculator screen)\n" +
      "  --entire                 use the entire picture\n"
      "  --seed N                 seed of the random grey planes, 0 to 4294967295\n"
      "                           (default: the clock in whole seconds)\n"
      "  --preview FILE.png       also write the 192x128 grey preview (one picture only),\n"
      "                           dithered with --dither\n"
      "  --template FILE          the program template (default: the calculator's,\n";
  for (const calcfile::Calculator* c : calcfile::kCalculators)
    text += "                           " + std::string(c->templateName) + " for " +
            std::string(c->id) + ",\n";
  text +=
      "                           in $XDG_CONFIG_HOME/Quorvane, then beside this\n"
      "                           program, then in ../share/quorvane from this\n"
      "                           program's folder, then in quorvane/ of each\n"
      "                           $XDG_DATA_DIRS folder)\n"
      "  -h, --help               show this help and exit\n"
      "  --version                show the version and exit\n"
      "\n"
      "Pictures may be BMP or any format Qt reads, at most 10,000,000 bytes and from\n"
      "96x64 to 700x550 pixels.\n"
      "Exit status: 0 all written, 1 a picture or a file failed, 2 bad arguments.\n";
  return text;
}

}  // namespace convert
