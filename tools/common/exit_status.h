// What every command-line tool's exit status means, and its one wording for
// bad arguments.
#pragma once

#include <string>

namespace toolfiles {

inline constexpr int kExitOk = 0;            // done: converted, sent, or the run met its goals
inline constexpr int kExitFailed = 1;        // not done: the reason is on standard error
inline constexpr int kExitBadArguments = 2;  // the command line, or a file it names, is refused

// Writes "TOOL: ERROR" and "Try 'TOOL --help' for more information." on
// standard error and gives kExitBadArguments.
int BadArguments(const char* tool, const std::string& error);

}  // namespace toolfiles
