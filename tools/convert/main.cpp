// quorvane-convert: pictures in, calculator program files out, without a window.
#include <cstdio>
#include <string>
#include <vector>

#include "converter.h"
#include "exit_status.h"
#include "file_checks.h"
#include "options.h"

namespace {

int BadArguments(const std::string& error) {
  return toolfiles::BadArguments("quorvane-convert", error);
}

}  // namespace

int main(int argc, char** argv) {
  // Arguments stay bytes, so a file name reaches open() exactly as given.
  const std::vector<std::string> args(argv + 1, argv + argc);

  convert::Options options;
  const calcfile::Result<convert::Command> command = convert::ParseArguments(args, options);
  if (!command) return BadArguments(command.reason());
  switch (*command) {
    case convert::Command::Help:
      std::fputs(convert::UsageText().c_str(), stdout);
      return convert::kExitOk;
    case convert::Command::Version:
      std::puts("quorvane-convert " QUORVANE_VERSION);
      return convert::kExitOk;
    case convert::Command::Convert:
      break;
  }
  if (const calcfile::Status safe = convert::OutputsAreSafe(options); !safe)
    return BadArguments(safe.reason());
  return convert::Run(options);
}
