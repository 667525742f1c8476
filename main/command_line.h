// The desktop tool's command line: quorvane [PICTURE.bmp], --help, --version.
#pragma once

#include <QString>
#include <QStringList>

namespace cmdline {

enum class Action { Run, Help, Version, BadArguments };

struct CommandLine {
  Action action = Action::Run;
  QString picture;  // empty: start without one
  QString error;    // with BadArguments: what is wrong
};

// Reads the arguments (without the program name, and without the options
// the window system took for itself).
CommandLine ParseCommandLine(const QStringList& args);

QString UsageText();
QString VersionText();

}  // namespace cmdline
