// The one reader of command lines: operands, "--", values given either way,
// options of several values, and its refusals, a row a command line.
#include "cmdline/command_line.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

struct Row {
  std::vector<std::string> names;
  std::string value;
  bool fileName = false;
  int count = -1;  // several values; -1: as `value` says
  toolfiles::Next next = toolfiles::Next::Go;
  int ValueCount() const { return count >= 0 ? count : (value.empty() ? 0 : 1); }
};

const std::vector<Row> kRows = {
    {{"-o", "--output"}, "FILE", true},
    {{"--name"}, "NAME"},
    {{"--key"}, "NAME SECONDS", false, 2},
    {{"--quiet"}, ""},
    {{"-h", "--help"}, "", false, -1, toolfiles::Next::Stop},
};

// What the reader made of the words: each option as "name=values" and each
// operand as itself, joined by spaces, or the refusal.
std::string Read(const std::vector<std::string>& args) {
  std::string seen;
  const auto add = [&seen](const std::string& what) { seen += (seen.empty() ? "" : " ") + what; };
  const calcfile::Result<toolfiles::Next> read = toolfiles::ReadCommandLine<Row>(
      args, kRows,
      [&](const Row& row,
          const std::vector<std::string>& values) -> calcfile::Result<toolfiles::Next> {
        std::string option = row.names.back() + "=";
        for (const std::string& v : values) option += v + (&v == &values.back() ? "" : ",");
        add(option);
        return row.next;
      },
      [&](const std::string& word) {
        add(word);
        return calcfile::Status{};
      });
  if (!read) return "refused: " + read.reason();
  return *read == toolfiles::Next::Stop ? seen + " (stopped)" : seen;
}

struct Case {
  const char* title;
  std::vector<std::string> args;
  std::string expected;
};

class ReadCommandLineTest : public ::testing::TestWithParam<Case> {};

TEST_P(ReadCommandLineTest, Reads) {
  EXPECT_EQ(Read(GetParam().args), GetParam().expected);
}

INSTANTIATE_TEST_SUITE_P(
    Table, ReadCommandLineTest,
    ::testing::Values(
        Case{"Operands", {"a", "-", "b"}, "a - b"},
        Case{"ValueAsNextWord", {"-o", "x.83p", "a"}, "--output=x.83p a"},
        Case{"ValueAfterEquals", {"--output=x.83p"}, "--output=x.83p"},
        Case{"ValueMayBeginWithADash", {"--name", "-x"}, "--name=-x"},
        Case{"AfterDoubleDashOnlyOperands", {"--", "--quiet", "-o"}, "--quiet -o"},
        Case{"SeveralValues", {"--key", "enter", "2"}, "--key=enter,2"},
        Case{"StopEndsTheReading", {"a", "--help", "--bogus"}, "a --help= (stopped)"},
        Case{"UnknownOption", {"--bogus"}, "refused: unknown option '--bogus'"},
        Case{"ValueForAnOptionOfNone", {"--quiet=1"}, "refused: unknown option '--quiet'"},
        Case{"EqualsForSeveralValues", {"--key=enter"}, "refused: unknown option '--key'"},
        Case{"MissingValue", {"--name"}, "refused: option '--name' needs a value"},
        Case{"MissingValues", {"--key", "enter"}, "refused: option '--key' needs 2 values"},
        Case{"EmptyFileName",
             {"-o", ""},
             "refused: option '-o' needs a file name, not an empty value"},
        Case{"EmptyValueThatIsNoFile", {"--name="}, "--name="}),
    [](const auto& info) { return std::string(info.param.title); });

}  // namespace
