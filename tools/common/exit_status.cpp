/*
 * Prints a refusal and returns its exit status.
 */
#include "exit_status.h"

#include <cstdio>

namespace toolfiles {

int BadArguments(const char* tool, const std::string& error) {
  // Passed as an argument, error may contain '%'.
  std::fprintf(stderr, "%s: %s\nTry '%s --help' for more information.\n", tool, error.c_str(),
               tool);
  return kExitBadArguments;
}

}  // namespace toolfiles
