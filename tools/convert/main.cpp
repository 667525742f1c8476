// quorvane-convert: pictures in, TI-83 program files out, without a window.
#include <QByteArray>
#include <QStringList>
#include <QtGlobal>
#include <cstdio>

#include "converter.h"
#include "file_checks.h"
#include "file_names.h"
#include "options.h"

namespace {

// Qt's own warnings about a picture it decodes ("QImage::setColor: Index out
// of bound") speak of Qt's insides, not of the user's files: each picture's
// fate is told by the tool's own messages, so they are kept out.
void QuietQtMessages(QtMsgType type, const QMessageLogContext&, const QString& message) {
  if (type == QtCriticalMsg || type == QtFatalMsg)
    std::fprintf(stderr, "quorvane-convert: %s\n", qPrintable(message));
}

int BadArguments(const QString& error) {
  const QByteArray text = convert::FileNameBytes(error);
  std::fprintf(stderr,
               "quorvane-convert: %s\nTry 'quorvane-convert --help' for more information.\n",
               text.constData());
  return convert::kExitBadArguments;
}

}  // namespace

int main(int argc, char** argv) {
  qInstallMessageHandler(QuietQtMessages);
  QStringList args;
  for (int i = 1; i < argc; ++i) args << convert::FileNameFromBytes(QByteArray(argv[i]));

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
      return BadArguments(error);
    case convert::Command::Convert:
      break;
  }
  if (!convert::OutputsAreSafe(options, error)) return BadArguments(error);
  return convert::Run(options);
}
