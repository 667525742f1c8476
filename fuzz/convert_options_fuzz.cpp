// Any command line of quorvane-convert (arguments split at NUL bytes): the
// file names' round trip through the tool's strings, the option parser, and
// the check of outputs against inputs. Nothing is written.
#include <QtGlobal>
#include <cstddef>
#include <cstdint>

#include "file_checks.h"
#include "file_names.h"
#include "options.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const QByteArray bytes(reinterpret_cast<const char*>(data), qsizetype(size));
  QStringList args;
  for (const QByteArray& arg : bytes.split('\0')) {
    const QString name = convert::FileNameFromBytes(arg);
    if (convert::FileNameBytes(name) != arg) __builtin_trap();  // a name keeps its bytes
    args << name;
  }
  convert::Options options;
  QString error;
  const convert::Command command = convert::ParseArguments(args, options, error);
  if ((command == convert::Command::BadArguments) == error.isEmpty()) __builtin_trap();
  if (command != convert::Command::Convert) return 0;
  if (options.settings.seconds < 0 || options.settings.seconds > 60) __builtin_trap();
  for (int t : options.thresholds)
    if (t < 0 || t > 767) __builtin_trap();
  if (options.settings.name.empty() || options.settings.name.size() > 8) __builtin_trap();
  for (char c : options.settings.name)
    if (!((c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9'))) __builtin_trap();
  (void)convert::OutputsAreSafe(options, error);
  return 0;
}
