// quorvane-send: sends a program file to a calculator on a link cable.
#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "link/send.h"

namespace {

constexpr int kExitOk = 0, kExitFailed = 1, kExitBadArguments = 2;

const char kUsage[] =
    "Usage: quorvane-send [options] FILE.83p|FILE.8xp\n"
    "Sends a program file to a TI-83 or TI-83 Plus/TI-84 Plus on a link cable.\n"
    "\n"
    "  --cable KIND[:PORT]  the cable to use: silverlink, directlink, blacklink,\n"
    "                       graylink, parallel or tie, port 1 to 4 (default: the\n"
    "                       first USB cable found)\n"
    "  --timeout SECONDS    how long to wait for each answer of the calculator,\n"
    "                       0.1 to 60 (default 2)\n"
    "  --help               show this help and exit\n"
    "  --version            show the version and exit\n"
    "\n"
    "Exit status: 0 sent, 1 not sent (the reason is on standard error), 2 bad\n"
    "arguments.\n";

int BadArguments(const std::string& error) {
  std::fprintf(stderr, "quorvane-send: %s\nTry 'quorvane-send --help' for more information.\n",
               error.c_str());
  return kExitBadArguments;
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

}  // namespace

int main(int argc, char** argv) {
  const std::vector<std::string> args(argv + 1, argv + argc);
  std::string path, cableText;
  calclink::SendOptions options;
  for (std::size_t i = 0; i < args.size(); ++i) {
    const std::string& a = args[i];
    if (a == "--help") {
      std::fputs(kUsage, stdout);
      return kExitOk;
    }
    if (a == "--version") {
      std::puts("quorvane-send " QUORVANE_VERSION);
      return kExitOk;
    }
    if (a == "--cable" || a == "--timeout") {
      if (i + 1 == args.size()) return BadArguments("option '" + a + "' needs a value");
      const std::string& value = args[++i];
      if (a == "--cable") {
        cableText = value;
      } else if (!ParseSeconds(value, options.timeoutTenths)) {
        return BadArguments("the timeout must be 0.1 to 60 seconds: '" + value + "'");
      }
    } else if (a.size() > 1 && a[0] == '-' && a != "--") {
      return BadArguments("unknown option '" + a + "'");
    } else {
      if (a == "--") {
        if (i + 2 != args.size()) return BadArguments("one program file, please");
        path = args[++i];
      } else if (!path.empty()) {
        return BadArguments("one program file, please");
      } else {
        path = a;
      }
    }
  }
  if (path.empty()) return BadArguments("no program file given");

  calclink::Cable cable;
  if (!cableText.empty()) {
    std::string error;
    if (!calclink::ParseCable(cableText, cable, error)) return BadArguments(error);
  }

  std::ifstream in(path, std::ios::binary);
  if (!in) {
    std::fprintf(stderr, "%s: cannot be read\n", path.c_str());
    return kExitFailed;
  }
  const std::vector<std::uint8_t> bytes((std::istreambuf_iterator<char>(in)),
                                        std::istreambuf_iterator<char>());
  if (calclink::CalculatorOfFile(bytes.data(), bytes.size()) == nullptr) {
    std::fprintf(stderr, "%s: not a program file for the TI-83 or TI-83 Plus\n", path.c_str());
    return kExitFailed;
  }

  if (cableText.empty()) {
    bool denied = false;
    const std::vector<calclink::Cable> found = calclink::FindCables(denied);
    if (found.empty()) {
      const calclink::Result none = calclink::NoCableResult(denied);
      std::fprintf(stderr, "%s: %s\n", path.c_str(), none.message.c_str());
      return calclink::ExitStatus(none.outcome);
    }
    cable = found.front();
  }

  const calclink::Result result =
      calclink::SendProgram(cable, bytes.data(), bytes.size(), {}, options);
  if (result.outcome == calclink::Outcome::Sent) {
    std::printf("%s\n", result.message.c_str());
  } else {
    std::fprintf(stderr, "%s: %s\n", path.c_str(), result.message.c_str());
  }
  return calclink::ExitStatus(result.outcome);
}
