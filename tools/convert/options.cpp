// Reading the command line into Options, refusing anything out of range.
#include "options.h"

#include <QFileInfo>
#include <QHash>
#include <charconv>
#include <string>

namespace convert {

namespace {

// A whole decimal number within [low, high], nothing else around it.
bool ParseNumber(const QString& text, long long low, long long high, long long& value) {
  const std::string s = text.toStdString();
  const char* end = s.data() + s.size();
  const auto result = std::from_chars(s.data(), end, value);
  return !s.empty() && result.ec == std::errc() && result.ptr == end && value >= low &&
         value <= high;
}

// count comma-separated numbers within [low, high].
bool ParseList(const QString& text, int count, long long low, long long high, int* out) {
  const QStringList parts = text.split(',');
  if (parts.size() != count) return false;
  for (int i = 0; i < count; ++i) {
    long long value = 0;
    if (!ParseNumber(parts[i], low, high, value)) return false;
    out[i] = int(value);
  }
  return true;
}

}  // namespace

Command ParseArguments(const QStringList& args, Options& options, QString& error) {
  bool seenSeconds = false, seenKey = false, seenRegion = false, onlyPictures = false;
  const calcfile::Calculator* chosen = nullptr;  // by --calculator
  auto bad = [&](const QString& message) {
    error = message;
    return Command::BadArguments;
  };

  for (int i = 0; i < args.size(); ++i) {
    QString arg = args[i];
    if (onlyPictures || !arg.startsWith('-') || arg == "-") {
      options.pictures << arg;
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

    // Every other option takes a value, as "--opt VALUE" or "--opt=VALUE".
    QString value;
    const qsizetype eq = arg.indexOf('=');
    if (arg.startsWith("--") && eq > 0) {
      value = arg.mid(eq + 1);
      arg.truncate(eq);
    } else {
      static const QStringList kWithValue = {
          "-o",       "--output", "--name",    "--seconds",  "--key",       "--thresholds",
          "--region", "--seed",   "--preview", "--template", "--calculator"};
      if (!kWithValue.contains(arg)) return bad(QStringLiteral("unknown option '%1'").arg(arg));
      if (i + 1 >= args.size()) return bad(QStringLiteral("option '%1' needs a value").arg(arg));
      value = args[++i];
    }

    long long number = 0;
    if (arg == "-o" || arg == "--output") {
      options.output = value;
    } else if (arg == "--name") {
      // The name box shows and keeps lower-case letters as capitals.
      const QString name = value.toUpper();
      if (!calcfile::IsValidProgramName(name.toStdString()))
        return bad(QStringLiteral("invalid program name '%1' (1 to 8 characters, A-Z first, "
                                  "then A-Z or 0-9)")
                       .arg(value));
      options.settings.name = name.toStdString();
    } else if (arg == "--seconds") {
      if (!ParseNumber(value, 0, calcfile::kMaxSeconds, number))
        return bad(
            QStringLiteral("--seconds must be a whole number from 0 to 60, not '%1'").arg(value));
      options.settings.endByTime = true;
      options.settings.seconds = int(number);
      seenSeconds = true;
    } else if (arg == "--key") {
      if (value != "enter" && value != "clear")
        return bad(QStringLiteral("--key must be 'enter' or 'clear', not '%1'").arg(value));
      options.settings.endByTime = false;
      options.settings.keyEnter = value == "enter";
      seenKey = true;
    } else if (arg == "--thresholds") {
      if (!ParseList(value, 4, 0, calcfile::kMaxThreshold, options.thresholds))
        return bad(QStringLiteral("--thresholds must be four numbers from 0 to 767, "
                                  "as T1,T2,T3,T4, not '%1'")
                       .arg(value));
    } else if (arg == "--region") {
      int r[4];
      if (!ParseList(value, 4, 0, 1000000, r) || r[2] < 1 || r[3] < 1)
        return bad(QStringLiteral("--region must be X,Y,W,H with X,Y at least 0 and W,H at "
                                  "least 1, not '%1'")
                       .arg(value));
      options.region = {r[0], r[1], r[2], r[3]};
      seenRegion = true;
    } else if (arg == "--seed") {
      if (!ParseNumber(value, 0, UINT32_MAX, number))
        return bad(QStringLiteral("--seed must be a whole number from 0 to %1, not '%2'")
                       .arg(UINT32_MAX)
                       .arg(value));
      options.seed = std::uint32_t(number);
    } else if (arg == "--preview") {
      options.preview = value;
    } else if (arg == "--template") {
      options.templatePath = value;
    } else if (arg == "--calculator") {
      chosen = calcfile::CalculatorById(value.toStdString());
      if (chosen == nullptr)
        return bad(
            QStringLiteral("--calculator must be 'ti83' or 'ti83plus', not '%1'").arg(value));
    } else {
      return bad(QStringLiteral("unknown option '%1'").arg(arg));
    }
  }

  if (seenSeconds && seenKey) return bad("--seconds and --key cannot be used together");
  if (seenRegion && options.entire) return bad("--region and --entire cannot be used together");
  if (options.pictures.isEmpty()) return bad("no picture given");
  if (options.output.isEmpty()) return bad("no output given (-o FILE.83p or -o DIR/)");
  options.outputIsFolder = options.output.endsWith('/') || QFileInfo(options.output).isDir();
  if (options.pictures.size() > 1 && !options.outputIsFolder)
    return bad("several pictures need a folder as output (-o DIR/)");
  // A file named .83p or .8xp names its calculator; it must not contradict
  // --calculator. Any other name takes the calculator given, or the TI-83.
  const calcfile::Calculator* named =
      options.outputIsFolder
          ? nullptr
          : calcfile::CalculatorByExtension(QFileInfo(options.output).suffix().toStdString());
  if (chosen != nullptr && named != nullptr && chosen != named)
    return bad(QStringLiteral("the output %1 is a %2 program file, but --calculator is %3")
                   .arg(options.output,
                        QString::fromUtf8(named->models.data(), named->models.size()),
                        QString::fromUtf8(chosen->id.data(), chosen->id.size())));
  options.calculator = chosen ? chosen : named ? named : &calcfile::kTi83;
  if (options.pictures.size() > 1 && !options.preview.isEmpty())
    return bad("--preview works with one picture only");
  // In a folder, two pictures of one name would overwrite each other's file.
  if (options.outputIsFolder) {
    QHash<QString, QString> firstOfName;
    for (const QString& picture : options.pictures) {
      const QString name = QFileInfo(picture).completeBaseName();
      const auto earlier = firstOfName.constFind(name);
      if (earlier != firstOfName.constEnd())
        return bad(QStringLiteral("'%1' and '%2' would both be written to %3.%4")
                       .arg(*earlier, picture, name,
                            QString::fromUtf8(options.calculator->extension.data(),
                                              options.calculator->extension.size())));
      firstOfName.insert(name, picture);
    }
  }
  return Command::Convert;
}

QString UsageText() {
  return QStringLiteral(
      "Usage: quorvane-convert [options] PICTURE... -o FILE.83p|FILE.8xp|DIR/\n"
      "Turns pictures into TI-83 or TI-83 Plus/TI-84 Plus program files that show them\n"
      "in four greys plus white.\n"
      "\n"
      "  -o, --output FILE|DIR/   the program file to write; with a folder (a trailing\n"
      "                           slash or an existing folder) each PICTURE.ext becomes\n"
      "                           DIR/PICTURE.83p (or .8xp)\n"
      "  --calculator ti83|ti83plus\n"
      "                           the calculator: ti83 writes a .83p file, run with\n"
      "                           Send(9prgmNAME; ti83plus a .8xp file for the TI-83\n"
      "                           Plus, TI-84 Plus and their Silver Editions, run with\n"
      "                           Asm(prgmNAME (default: from the output's extension,\n"
      "                           else ti83)\n"
      "  --name NAME              the program's name on the calculator: 1 to 8\n"
      "                           characters, A-Z first, then A-Z or 0-9; lower case\n"
      "                           is made upper case (default ZPICTURE)\n"
      "  --seconds N              end after N seconds, 0 to 60 (default 10)\n"
      "  --key enter|clear        end at a key press instead of after a time\n"
      "  --thresholds T1,T2,T3,T4 the grey thresholds, 0 to 767 each, for black, dark\n"
      "                           grey, grey and light grey (default 150,300,450,600)\n"
      "  --region X,Y,W,H         the part of the picture to use: W x H pixels from\n"
      "                           column X, row Y; it must lie inside the picture\n"
      "                           (default 0,0,95,63, the selection window's start)\n"
      "  --entire                 use the entire picture\n"
      "  --seed N                 seed of the random grey planes, 0 to 4294967295\n"
      "                           (default: the clock in whole seconds)\n"
      "  --preview FILE.png       also write the 192x128 grey preview (one picture only)\n"
      "  --template FILE          the program template (default: config.dat, or\n"
      "                           config8x.dat for ti83plus, in the current folder,\n"
      "                           then beside this program, then in ../share/quorvane\n"
      "                           from this program's folder)\n"
      "  -h, --help               show this help and exit\n"
      "  --version                show the version and exit\n"
      "\n"
      "Pictures may be BMP or any format Qt reads, at most 10,000,000 bytes and from\n"
      "96x64 to 700x550 pixels.\n"
      "Exit status: 0 all written, 1 a picture or a file failed, 2 bad arguments.\n");
}

}  // namespace convert
