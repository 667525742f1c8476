// The help viewer: a read-only window of the tool's own that shows the HTML
// help file, standing beside the tool's windows (not modal).
#pragma once

#include <QString>

class QTextBrowser;

namespace vcl {

// The application's help handler (TApplication::SetHelpHandler). Looks the
// help file up with FindDataFile and, for HELP_CONTENTS, shows it from its
// start (its contents) in the viewer window, which is made on first use and
// reused afterwards. Returns at once. Returns false, showing nothing, when
// the file is not found or the command is not one the viewer knows.
bool ShowHelp(const QString& helpFile, int command, int data);

// The viewer window while it exists (it is destroyed when closed), else null.
QTextBrowser* HelpViewer();

}  // namespace vcl
