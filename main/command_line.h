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

// True when the arguments (without the program name) ask only for --help or
// --version, which are answered before any window system is touched.
bool AsksForTextOnly(const QStringList& args);

// Reads the arguments (without the program name, and without the options
// the window system took for itself).
CommandLine ParseCommandLine(const QStringList& args);

QString UsageText();
QString VersionText();

}  // namespace cmdline
