// How every command-line tool reads its words, from a table of options. An
// operand is any word that does not begin with '-', "-" itself, and every
// word after "--". An option is known by one of its names alone; one that
// takes a value takes it as "--name=VALUE" or as the next word.
#pragma once

#include <algorithm>
#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "calcfile/result.h"

namespace toolfiles {

// Whether the reading goes on after an option (--help and --version end it).
enum class Next { Go, Stop };

// Reads args against rows. A row has `names` (std::vector<std::string>),
// `value` (the value's name in the help; empty when it takes none) and
// `fileName` (its value names a file, so it may not be empty). Each option
// goes to `option` with its value ("" for none), each operand to `operand`;
// the first refusal, theirs or the reader's, ends the reading. Gives
// Next::Stop when an option stopped it.
template <class Row>
calcfile::Result<Next> ReadCommandLine(
    const std::vector<std::string>& args, const std::vector<Row>& rows,
    const std::function<calcfile::Result<Next>(const Row&, const std::string&)>& option,
    const std::function<calcfile::Status(const std::string&)>& operand) {
  bool onlyOperands = false;
  for (std::size_t i = 0; i < args.size(); ++i) {
    std::string arg = args[i];
    if (onlyOperands || arg.rfind('-', 0) != 0 || arg == "-") {
      if (calcfile::Status taken = operand(arg); !taken) return taken.error();
      continue;
    }
    if (arg == "--") {
      onlyOperands = true;
      continue;
    }
    std::optional<std::string> value;
    const std::size_t eq = arg.find('=');
    if (arg.rfind("--", 0) == 0 && eq != std::string::npos) {
      value = arg.substr(eq + 1);
      arg.resize(eq);
    }
    const auto row = std::find_if(rows.begin(), rows.end(), [&](const Row& r) {
      return std::find(r.names.begin(), r.names.end(), arg) != r.names.end();
    });
    if (row == rows.end() || (row->value.empty() && value))
      return calcfile::Fail("unknown option '" + arg + "'");
    if (!row->value.empty() && !value) {
      if (i + 1 >= args.size()) return calcfile::Fail("option '" + arg + "' needs a value");
      value = args[++i];
    }
    // An empty file name would be ignored or opened as nothing at all.
    if (row->fileName && value->empty())
      return calcfile::Fail("option '" + arg + "' needs a file name, not an empty value");
    const calcfile::Result<Next> next = option(*row, value.value_or(""));
    if (!next) return next.error();
    if (*next == Next::Stop) return Next::Stop;
  }
  return Next::Go;
}

}  // namespace toolfiles
