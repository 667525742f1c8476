// Any command line of quorvane-convert (arguments split at NUL bytes): the
// option parser and the check of outputs against inputs. Nothing is written.
#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

#include "file_checks.h"
#include "options.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  std::vector<std::string> args(1);
  for (std::size_t i = 0; i < size; ++i) {
    if (data[i] == 0)
      args.emplace_back();
    else
      args.back() += char(data[i]);
  }
  convert::Options options;
  const calcfile::Result<convert::Command> command = convert::ParseArguments(args, options);
  if (!command) {
    if (command.reason().empty()) __builtin_trap();  // a refusal always says why
    return 0;
  }
  if (*command != convert::Command::Convert) return 0;
  if (options.settings.seconds < 0 || options.settings.seconds > calcfile::kMaxSeconds)
    __builtin_trap();
  for (int t : options.thresholds)
    if (t < 0 || t > calcfile::kMaxThreshold) __builtin_trap();
  if (options.settings.name.empty() || options.settings.name.size() > 8) __builtin_trap();
  for (char c : options.settings.name)
    if (!((c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9'))) __builtin_trap();
  (void)convert::OutputsAreSafe(options);
  return 0;
}
