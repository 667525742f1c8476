// quorvane-convert: pictures in, calculator program files out, without a window.
#include <QStringList>
#include <cstdio>

#include "converter.h"
#include "options.h"

int main(int argc, char** argv) {
  QStringList args;
  for (int i = 1; i < argc; ++i) args << QString::fromLocal8Bit(argv[i]);

  convert::Options options;
  QString error;
  switch (convert::ParseArguments(args, options, error)) {
    case convert::Command::Help:
      std::fputs(qPrintable(convert::UsageText()), stdout);
      return convert::kExitOk;
    case convert::Command::Version:
      std::puts("quorvane-convert " QUORVANE_VERSION);
      return convert::kExitOk;
    case convert::Command::BadArguments:
      std::fprintf(stderr,
                   "quorvane-convert: %s\nTry 'quorvane-convert --help' for more information.\n",
                   qPrintable(error));
      return convert::kExitBadArguments;
    case convert::Command::Convert:
      break;
  }
  return convert::Run(options);
}
