// Reading the desktop tool's command line.
#include "main/command_line.h"

#include <string>
#include <vector>

#include "calcfile/calculator.h"
#include "cmdline/command_line.h"

namespace cmdline {

namespace {

// The options: their names, and what each asks for.
struct OptionRow {
  std::vector<std::string> names;
  std::string value;  // none of them takes a value
  bool fileName = false;
  Action action;
};

const std::vector<OptionRow> kOptionRows = {
    {{"-h", "--help"}, "", false, Action::Help},
    {{"--version"}, "", false, Action::Version},
};

}  // namespace

CommandLine ParseCommandLine(const QStringList& args) {
  CommandLine line;
  std::vector<std::string> words;
  for (const QString& arg : args) words.push_back(arg.toStdString());
  QStringList pictures;
  const calcfile::Result<toolfiles::Next> read = toolfiles::ReadCommandLine<OptionRow>(
      words, kOptionRows,
      [&](const OptionRow& row,
          const std::vector<std::string>&) -> calcfile::Result<toolfiles::Next> {
        line.action = row.action;
        return toolfiles::Next::Stop;
      },
      [&](const std::string& picture) {
        pictures << QString::fromStdString(picture);
        return calcfile::Status{};
      });
  if (!read) {
    line.action = Action::BadArguments;
    line.error = QString::fromStdString(read.reason());
    return line;
  }
  if (line.action != Action::Run) return line;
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
