#include "main/startup.h"

#include <QFileInfo>
#include <QGuiApplication>
#include <QStringList>
#include <cstdio>

#include "about/form3.h"
#include "main/command_line.h"
#include "main/form1.h"
#include "options/form2.h"
#include "vcl/forms.h"
#include "vcl/translate.h"

namespace {

QStringList Arguments(int argc, char** argv) {
  QStringList args;
  for (int i = 1; i < argc; ++i) args << QString::fromLocal8Bit(argv[i]);
  return args;
}

// Answers --help and --version; returns false for a line that runs the tool.
bool AnswerTextRequest(const cmdline::CommandLine& line) {
  if (line.action == cmdline::Action::Help) {
    std::fputs(qPrintable(cmdline::UsageText()), stdout);
    return true;
  }
  if (line.action == cmdline::Action::Version) {
    std::fputs(qPrintable(cmdline::VersionText()), stdout);
    return true;
  }
  return false;
}

}  // namespace

bool CreateQuorvaneWindows() {
  using vcl::Application;
  Application->Initialize();
  Application->SetTitle(QStringLiteral("Quorvane"));
  Application->SetHelpFile(QStringLiteral("help.HLP"));
  // The windows are made in the user's language.
  vcl::UseLanguage(vcl::PreferredLanguages());
  Application->CreateForm(Form1);
  Application->CreateForm(Form2);
  Application->CreateForm(Form3);
  return !Application->Terminated();
}

int RunQuorvane(int argc, char** argv) {
  // --help and --version need no window system: answered before it starts.
  if (AnswerTextRequest(cmdline::ParseCommandLine(Arguments(argc, argv)))) return 0;

  using vcl::Application;
  vcl::TApplication application(argc, argv);
  // The window system has taken its own options (-platform, -style ...) out.
  const cmdline::CommandLine line = cmdline::ParseCommandLine(Arguments(argc, argv));
  if (AnswerTextRequest(line)) return 0;
  if (line.action == cmdline::Action::BadArguments) {
    std::fprintf(stderr, "quorvane: %s\nTry 'quorvane --help' for more information.\n",
                 qPrintable(line.error));
    return 2;
  }

  // Ties the windows to the installed desktop entry (its name and icon).
  QGuiApplication::setDesktopFileName(QStringLiteral(QUORVANE_APP_ID));
  try {
    CreateQuorvaneWindows();
    if (!line.picture.isEmpty()) {
      // Opened once the main window is up, as File > Open opens a picture
      // chosen in the dialog.
      const QString picture = QFileInfo(line.picture).absoluteFilePath();
      Application->RunWhenStarted([picture] {
        if (Form1 != nullptr) Form1->OpenFile(picture);
      });
    }
    Application->Run();
  } catch (const vcl::Exception& e) {
    Application->ShowException(e);
  }
  return 0;
}
