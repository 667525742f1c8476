// Reading the desktop tool's command line.
#include "main/command_line.h"

#include "calcfile/calculator.h"

namespace cmdline {

CommandLine ParseCommandLine(const QStringList& args) {
  CommandLine line;
  bool onlyPictures = false;
  QStringList pictures;
  for (const QString& arg : args) {
    if (onlyPictures || !arg.startsWith(QLatin1Char('-')) || arg == QLatin1String("-")) {
      pictures << arg;
    } else if (arg == QLatin1String("--")) {
      onlyPictures = true;
    } else if (arg == QLatin1String("-h") || arg == QLatin1String("--help")) {
      line.action = Action::Help;
      return line;
    } else if (arg == QLatin1String("--version")) {
      line.action = Action::Version;
      return line;
    } else {
      line.action = Action::BadArguments;
      line.error = QStringLiteral("unknown option '%1'").arg(arg);
      return line;
    }
  }
  if (pictures.size() > 1) {
    line.action = Action::BadArguments;
    line.error = QStringLiteral("one picture at a time, not %1").arg(pictures.size());
    return line;
  }
  if (!pictures.isEmpty()) line.picture = pictures.first();
  return line;
}

QString UsageText() {
  QString calculators, templates;
  for (const calcfile::Calculator* c : calcfile::kCalculators) {
    const bool first = c == calcfile::kCalculators[0];
    calculators += QStringLiteral("%1%2 (.%3)")
                       .arg(first ? QString() : QStringLiteral("\nor "))
                       .arg(QLatin1String(c->models))
                       .arg(QLatin1String(c->extension));
    templates += QStringLiteral("  %1  for the %2\n")
                     .arg(QLatin1String(c->templateName), -12)
                     .arg(QLatin1String(c->models));
  }
  return QStringLiteral(
             "Usage: quorvane [PICTURE.bmp]\n"
             "Turns a BMP picture into a program file for the %1\n"
             "that shows it in four greys plus white.\n"
             "\n"
             "With PICTURE the tool starts with that picture open, as File > Open would\n"
             "open it: the same checks, then the selection window.\n"
             "\n"
             "  -h, --help     show this help and exit\n"
             "  --version      show the version and exit\n"
             "\n"
             "The program templates\n"
             "%2"
             "are looked up in $XDG_CONFIG_HOME/Quorvane (a personal template), beside\n"
             "this program, in ../share/quorvane from this program's folder, then in\n"
             "quorvane/ of each $XDG_DATA_DIRS folder.\n")
      .arg(calculators, templates);
}

QString VersionText() {
  return QStringLiteral("quorvane " QUORVANE_VERSION "\n");
}

}  // namespace cmdline
