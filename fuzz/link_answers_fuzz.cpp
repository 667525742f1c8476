// Any bytes as the calculator's answers on libticables' virtual cable, in
// either protocol: the first byte picks a TI-83 or a TI-83 Plus on the
// classic protocol, or a TI-84 Plus on its USB port; the rest is what the
// calculator says once the sender has spoken. The send runs our shared
// senders (classic/ and dusb/, behind sending/) through the desktop's send
// path over libticables; it must end with a message, without a crash, and
// without waiting past its timeout for long.
//
// The process takes a virtual cable of its own where it may (a private /tmp
// and IPC namespace); elsewhere it uses the machine's.
#include <fcntl.h>
#include <poll.h>
#include <sched.h>
#include <sys/mount.h>
#include <ticables.h>
#include <unistd.h>

#include <atomic>
#include <chrono>
#include <csignal>
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <fstream>
#include <string>
#include <thread>
#include <vector>

#include "link/send.h"

namespace {

// The virtual cable's pipes, as libticables names them (port 2's view).
constexpr const char* kFromSender = "/tmp/.vlc_0_1";
constexpr const char* kToSender = "/tmp/.vlc_1_0";
// Longer than any send with a 0.1 s timeout may take: a hang.
constexpr auto kHang = std::chrono::seconds(30);

bool WriteFile(const char* path, const std::string& text) {
  std::ofstream out(path);
  out << text;
  return bool(out.flush());
}

// A /tmp and IPC namespace of our own: as an unprivileged user through a
// user namespace, else as root.
void TakePrivateCable() {
  const uid_t uid = geteuid();
  const gid_t gid = getegid();
  if (unshare(CLONE_NEWUSER | CLONE_NEWNS | CLONE_NEWIPC) == 0) {
    WriteFile("/proc/self/setgroups", "deny");
    WriteFile("/proc/self/uid_map", "0 " + std::to_string(uid) + " 1");
    WriteFile("/proc/self/gid_map", "0 " + std::to_string(gid) + " 1");
  } else if (unshare(CLONE_NEWNS | CLONE_NEWIPC) != 0) {
    return;
  }
  if (mount(nullptr, "/", nullptr, MS_REC | MS_PRIVATE, nullptr) != 0 ||
      mount("fuzz-cable", "/tmp", "tmpfs", 0, "mode=1777") != 0)
    std::fputs("link_answers_fuzz: using the machine's virtual cable\n", stderr);
}

// The calculator's end: opened through libticables (which sets the cable
// up), then read and written through descriptors of our own.
struct CalculatorEnd {
  CableHandle* cable = nullptr;
  int in = -1, out = -1;
};
CalculatorEnd calculatorEnd;

void OpenCalculatorEnd() {
  ticables_library_init();
  calculatorEnd.cable = ticables_handle_new(CABLE_TIE, PORT_2);
  if (calculatorEnd.cable == nullptr || ticables_cable_open(calculatorEnd.cable) != 0) abort();
  calculatorEnd.in = open(kFromSender, O_RDONLY | O_NONBLOCK);
  calculatorEnd.out = open(kToSender, O_WRONLY | O_NONBLOCK);
  if (calculatorEnd.in < 0 || calculatorEnd.out < 0) abort();
}

// A program file for calculator: the layout of calcfile's table, zero data,
// the right checksum.
std::vector<std::uint8_t> ProgramFile(const calcfile::Calculator& c) {
  std::vector<std::uint8_t> file(c.fileSize, 0);
  auto put16 = [&](std::size_t at, std::size_t value) {
    file[at] = std::uint8_t(value);
    file[at + 1] = std::uint8_t(value >> 8);
  };
  std::memcpy(file.data(), c.signature, calcfile::kSignatureLength);
  put16(calcfile::kDataSectionLengthOffset, c.dataSectionLength());
  put16(calcfile::kEntryOffset, c.entryHeaderLength);
  put16(calcfile::kEntryDataLengthOffset, c.dataLength());
  file[calcfile::kEntryTypeOffset] = c.programType;
  std::memcpy(&file[calcfile::kNameOffset], "FUZZ", 4);
  put16(c.entryDataLengthAgainOffset(), c.dataLength());
  put16(c.programLengthOffset(), c.programLength());
  unsigned sum = 0;
  for (std::size_t i = calcfile::kChecksumFirst; i < c.checksumOffset(); ++i) sum += file[i];
  put16(c.checksumOffset(), sum & 0xFFFF);
  return file;
}

// Answers with the bytes once the sender has said anything, and drains the
// sender's bytes until told to stop.
void Answer(const std::uint8_t* answers, std::size_t size, const std::atomic<bool>& stop) {
  bool answered = false;
  std::uint8_t bytes[512];
  while (!stop) {
    pollfd p = {calculatorEnd.in, POLLIN, 0};
    if (poll(&p, 1, 5) > 0 && (p.revents & POLLIN)) {
      if (read(calculatorEnd.in, bytes, sizeof bytes) > 0 && !answered) {
        answered = true;
        for (std::size_t done = 0; done < size && !stop;) {
          const ssize_t put = write(calculatorEnd.out, answers + done, size - done);
          if (put > 0) done += std::size_t(put);
        }
      }
    } else {
      std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
  }
}

}  // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***) {
  std::signal(SIGPIPE, SIG_IGN);
  TakePrivateCable();
  OpenCalculatorEnd();
  return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  if (size == 0) return 0;
  const bool usb = data[0] % 3 == 2;
  const calcfile::Calculator& calculator = data[0] % 3 == 0 ? calcfile::kTi83 : calcfile::kTi83Plus;
  const calclink::Cable cable = *calclink::ParseCable(usb ? "tie-usb:1" : "tie:1");
  const std::vector<std::uint8_t> file = ProgramFile(calculator);

  std::atomic<bool> stop{false};
  std::thread calculatorSide(Answer, data + 1, size - 1, std::cref(stop));
  const auto start = std::chrono::steady_clock::now();
  calclink::SendOptions options;
  options.timeoutTenths = 1;
  const calclink::SendReport report = calclink::SendProgram(cable, calculator, file, {}, options);
  const auto took = std::chrono::steady_clock::now() - start;
  stop = true;
  calculatorSide.join();
  if (report.message.empty() || took > kHang) __builtin_trap();
  return 0;
}
