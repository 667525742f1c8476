// quorvane-send: sends a program file to a calculator on a link cable.
#include <cerrno>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "calcfile/program_variable.h"
#include "cmdline/command_line.h"
#include "exit_status.h"
#include "link/send.h"

namespace {

using toolfiles::kExitFailed;
using toolfiles::kExitOk;

// "FILE.83p|FILE.8xp" and "TI-83 or TI-83 Plus/TI-84 Plus", from the
// calculator table.
std::string FileNames() {
  std::string names;
  for (const calcfile::Calculator* c : calcfile::kCalculators)
    names += (names.empty() ? "FILE." : "|FILE.") + std::string(c->extension);
  return names;
}

std::string Calculators() {
  std::string names;
  for (std::size_t i = 0; i < calcfile::kCalculatorCount; ++i) {
    if (i > 0) names += i + 1 == calcfile::kCalculatorCount ? " or " : ", ";
    names += calcfile::kCalculators[i]->models;
  }
  return names;
}

// The text in lines of at most 79 columns, each after indent spaces but the
// first, which goes on the line already begun.
std::string Wrapped(const std::string& text, std::size_t indent) {
  std::string out, line;
  std::size_t start = 0;
  while (start < text.size()) {
    std::size_t end = text.find(' ', start);
    if (end == std::string::npos) end = text.size();
    const std::string word = text.substr(start, end - start);
    if (!line.empty() && indent + line.size() + 1 + word.size() > 79) {
      out += line + "\n" + std::string(indent, ' ');
      line.clear();
    }
    line += (line.empty() ? "" : " ") + word;
    start = end + 1;
  }
  return out + line + "\n";
}

std::string Usage() {
  return "Usage: quorvane-send [options] " + FileNames() +
         "\n"
         "Sends a program file to a " +
         Calculators() +
         " on a link cable.\n"
         "\n"
         "  --cable KIND[:PORT]  " +
         Wrapped("the cable to use: " + calclink::CableKindNames() +
                     ", port 1 to 4 (default: the first USB cable found)",
                 23) +
         "  --timeout SECONDS    the longest silence of the calculator to wait out,\n"
         "                       0.1 to 60 (default 2)\n"
         "  --help               show this help and exit\n"
         "  --version            show the version and exit\n"
         "\n"
         "Exit status: 0 sent, 1 not sent (the reason is on standard error), 2 bad\n"
         "arguments.\n";
}

int BadArguments(const std::string& error) {
  return toolfiles::BadArguments("quorvane-send", error);
}

bool ParseSeconds(const std::string& text, unsigned& tenths) {
  char* end = nullptr;
  errno = 0;
  const double seconds = std::strtod(text.c_str(), &end);
  if (text.empty() || *end != '\0' || errno != 0 || !(seconds >= 0.1 && seconds <= 60))
    return false;
  tenths = static_cast<unsigned>(seconds * 10 + 0.5);
  return true;
}

int Failed(const std::string& path, const std::string& message) {
  std::fprintf(stderr, "%s: %s\n", path.c_str(), message.c_str());
  return kExitFailed;
}

enum class Action { Send, Help, Version };

// What the command line asks for.
struct Request {
  Action action = Action::Send;
  std::string path;
  std::string cableText;  // empty: the first TI USB cable found
  calclink::SendOptions options;
};

// One option: its names, its value's name (empty: none) and what it does.
struct OptionRow {
  std::vector<std::string> names;
  std::string value;
  bool fileName = false;
  calcfile::Result<toolfiles::Next> (*apply)(const std::string& value, Request& request);
};

const std::vector<OptionRow>& OptionTable() {
  static const std::vector<OptionRow> table = {
      {{"--cable"},
       "KIND[:PORT]",
       false,
       [](const std::string& value, Request& r) -> calcfile::Result<toolfiles::Next> {
         r.cableText = value;
         return toolfiles::Next::Go;
       }},
      {{"--timeout"},
       "SECONDS",
       false,
       [](const std::string& value, Request& r) -> calcfile::Result<toolfiles::Next> {
         if (!ParseSeconds(value, r.options.timeoutTenths))
           return calcfile::Fail("the timeout must be 0.1 to 60 seconds: '" + value + "'");
         return toolfiles::Next::Go;
       }},
      {{"--help"},
       "",
       false,
       [](const std::string&, Request& r) -> calcfile::Result<toolfiles::Next> {
         r.action = Action::Help;
         return toolfiles::Next::Stop;
       }},
      {{"--version"},
       "",
       false,
       [](const std::string&, Request& r) -> calcfile::Result<toolfiles::Next> {
         r.action = Action::Version;
         return toolfiles::Next::Stop;
       }},
  };
  return table;
}

calcfile::Result<toolfiles::Next> ReadRequest(const std::vector<std::string>& args,
                                              Request& request) {
  const calcfile::Result<toolfiles::Next> read = toolfiles::ReadCommandLine<OptionRow>(
      args, OptionTable(),
      [&](const OptionRow& row, const std::vector<std::string>& values) {
        return row.apply(values.empty() ? std::string() : values.front(), request);
      },
      [&](const std::string& word) -> calcfile::Status {
        if (!request.path.empty()) return calcfile::Fail("one program file, please");
        request.path = word;
        return {};
      });
  if (read && *read == toolfiles::Next::Go && request.path.empty())
    return calcfile::Fail("no program file given");
  return read;
}

}  // namespace

int main(int argc, char** argv) {
  // A cable whose far end goes away (the virtual one is a pair of pipes)
  // must end the send with a message, not end the program.
  std::signal(SIGPIPE, SIG_IGN);

  Request request;
  const calcfile::Result<toolfiles::Next> read = ReadRequest({argv + 1, argv + argc}, request);
  if (!read) return BadArguments(read.reason());
  if (request.action == Action::Help) {
    std::fputs(Usage().c_str(), stdout);
    return kExitOk;
  }
  if (request.action == Action::Version) {
    std::puts("quorvane-send " QUORVANE_VERSION);
    return kExitOk;
  }
  const std::string& path = request.path;
  const std::string& cableText = request.cableText;
  const calclink::SendOptions& options = request.options;

  calclink::Cable cable;
  if (!cableText.empty()) {
    calcfile::Result<calclink::Cable> parsed = calclink::ParseCable(cableText);
    if (!parsed) return BadArguments(parsed.reason());
    cable = *parsed;
  }

  std::ifstream in(path, std::ios::binary);
  if (!in) return Failed(path, "cannot be read");
  const std::vector<std::uint8_t> bytes((std::istreambuf_iterator<char>(in)),
                                        std::istreambuf_iterator<char>());
  const calcfile::Calculator* calculator = calcfile::CalculatorOfFile(bytes.data(), bytes.size());
  if (calculator == nullptr) return Failed(path, "not a program file for the " + Calculators());

  if (cableText.empty()) {
    bool denied = false;
    const std::vector<calclink::Cable> found = calclink::FindCables(denied);
    if (found.empty()) return Failed(path, calclink::NoCableReport(denied).message);
    cable = found.front();
  }

  const calclink::SendReport report = calclink::SendProgram(cable, *calculator, bytes, {}, options);
  if (report.outcome != calclink::Outcome::Sent) return Failed(path, report.message);
  std::printf("%s\n", report.message.c_str());
  return kExitOk;
}
