// A calculator of our own on the far end of libticables' virtual cable, for
// the tests of the send path: a TI-83 or TI-83 Plus speaking the classic
// link protocol (fake_classic.cpp), or a TI-84 Plus on its own USB port
// (fake_usb.cpp). It takes one variable and checks every packet of the
// exchange; told so, it refuses, runs out of memory, vanishes halfway, stays
// silent, asks for the data again, or makes the sender wait.
//
//   quorvane-fake-calc --model ti83|ti83plus|ti84plus-usb --mode MODE [--record PREFIX]
//
// MODE is accept, refuse, skip, full, break, silent, garbled, noisy, delay
// or nonsense. It prints "ready" on stdout once its end of the cable is open, and
// exits 0 once the sender has closed its end after an exchange that went as
// the mode says, 1 otherwise (the reason on stderr). What it received goes
// to PREFIX.header (the variable header, in a program file entry's layout),
// PREFIX.data and, on the classic protocol, PREFIX.checksum; every byte the
// sender wrote goes to PREFIX.log.
#include "tests/link/fake_calculator.h"

#include <csignal>
#include <cstdio>
#include <fstream>
#include <string>

namespace {

using fakecalc::Mode;

struct ModeName {
  const char* name;
  Mode mode;
};
constexpr ModeName kModes[] = {
    {"accept", Mode::Accept},     {"refuse", Mode::Refuse}, {"skip", Mode::Skip},
    {"full", Mode::Full},         {"break", Mode::Break},   {"silent", Mode::Silent},
    {"garbled", Mode::Garbled},   {"noisy", Mode::Noisy},   {"delay", Mode::Delay},
    {"nonsense", Mode::Nonsense},
};

bool WriteFile(const std::string& path, const std::vector<std::uint8_t>& bytes) {
  std::ofstream out(path, std::ios::binary | std::ios::trunc);
  out.write(reinterpret_cast<const char*>(bytes.data()), std::streamsize(bytes.size()));
  return bool(out);
}

bool Record(const std::string& prefix, const fakecalc::Received& got,
            const std::vector<std::uint8_t>& log) {
  if (!prefix.empty() && !WriteFile(prefix + ".log", log)) return false;
  if (prefix.empty() || got.data.empty()) return true;
  return WriteFile(prefix + ".header", got.header) && WriteFile(prefix + ".data", got.data) &&
         (got.checksum.empty() || WriteFile(prefix + ".checksum", got.checksum));
}

}  // namespace

int main(int argc, char** argv) {
  std::string model = "ti83", modeName = "accept", record;
  for (int i = 1; i + 1 < argc; i += 2) {
    const std::string option = argv[i], value = argv[i + 1];
    if (option == "--model") model = value;
    if (option == "--mode") modeName = value;
    if (option == "--record") record = value;
  }
  const ModeName* mode = nullptr;
  for (const ModeName& m : kModes)
    if (modeName == m.name) mode = &m;
  const bool usb = model == "ti84plus-usb";
  if (mode == nullptr || (!usb && model != "ti83" && model != "ti83plus")) {
    std::fprintf(stderr, "fake calculator: unknown model or mode: %s %s\n", model.c_str(),
                 modeName.c_str());
    return 2;
  }

  // The sender may be gone before the last answer: that write must fail,
  // not end the fake.
  std::signal(SIGPIPE, SIG_IGN);
  ticables_library_init();
  int status = 2;
  {
    fakecalc::FakeEnd end;
    if (end.Open()) {
      std::puts("ready");
      std::fflush(stdout);
      fakecalc::Received got;
      const bool ok = usb ? fakecalc::RunUsb(end, mode->mode, got)
                          : fakecalc::RunClassic(end, model == "ti83plus", mode->mode, got);
      status = ok && Record(record, got, end.log()) ? 0 : 1;
    }
  }
  ticables_library_exit();
  return status;
}
