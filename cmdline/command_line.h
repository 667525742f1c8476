// How every command-line tool reads its words, from a table of options. An
// operand is any word that does not begin with '-', "-" itself, and every
// word after "--". An option is known by one of its names alone; one that
// takes a value takes it as "--name=VALUE" or as the next word, one that
// takes several takes the next words.
#pragma once

#include <algorithm>
#include <cstddef>
#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "calcfile/result.h"

namespace toolfiles {

// Whether the reading goes on after an option (--help and --version end it).
enum class Next { Go, Stop };

// How many values a row's option takes: its ValueCount() where it has one,
// else one when it names a value.
template <class Row>
int ValueCountOf(const Row& row) {
  if constexpr (requires { row.ValueCount(); })
    return row.ValueCount();
  else
    return row.value.empty() ? 0 : 1;
}

// Reads args against rows. A row has `names` (std::vector<std::string>),
// `value` (the value's name in the help; empty when it takes none),
// `fileName` (its value names a file, so it may not be empty) and, when it
// may take more than one value, ValueCount(). Each option goes to `option`
// with its values, each operand to `operand`; the first refusal, theirs or
// the reader's, ends the reading. Gives Next::Stop when an option stopped it.
template <class Row>
calcfile::Result<Next> ReadCommandLine(
    const std::vector<std::string>& args, const std::vector<Row>& rows,
    const std::function<calcfile::Result<Next>(const Row&, const std::vector<std::string>&)>&
        option,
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
    const int count = row == rows.end() ? 0 : ValueCountOf(*row);
    if (row == rows.end() || (count != 1 && value))
      return calcfile::Fail("unknown option '" + arg + "'");
    std::vector<std::string> values;
    if (value) {
      values.push_back(*value);
    } else if (count > 0) {
      if (i + count >= args.size())
        return calcfile::Fail(
            "option '" + arg + "' needs " +
            (count == 1 ? std::string("a value") : std::to_string(count) + " values"));
      values.assign(args.begin() + static_cast<std::ptrdiff_t>(i + 1),
                    args.begin() + static_cast<std::ptrdiff_t>(i + 1 + count));
      i += count;
    }
    // An empty file name would be ignored or opened as nothing at all.
    if (row->fileName && values.size() == 1 && values[0].empty())
      return calcfile::Fail("option '" + arg + "' needs a file name, not an empty value");
    const calcfile::Result<Next> next = option(*row, values);
    if (!next) return next.error();
    if (*next == Next::Stop) return Next::Stop;
  }
  return Next::Go;
}

}  // namespace toolfiles
