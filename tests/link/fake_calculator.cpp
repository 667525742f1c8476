// A calculator of our own on the far end of a link cable, for the tests of
// the send path. It speaks the silent link protocol of TI's link guides as a
// TI-83 (it answers with machine ID 83h) or a TI-83 Plus (73h): every packet
// is machine ID, command, a 2-byte length and, when there is data, the data
// and the 16-bit sum of its bytes, all little-endian.
//
// It takes one variable and records it: PREFIX.header holds the RTS packet's
// variable header, PREFIX.data the DATA packet's bytes, each written only
// once its checksum was found right, and PREFIX.checksum that checksum as it
// came, low byte first. Told so, it refuses the variable, runs
// out of memory, stops answering halfway through the data, or never answers
// the request to send at all.
//
//   quorvane-fake-calc --model ti83|ti83plus --mode MODE --port 1|2 [--record PREFIX]
//
// It prints "ready" on stdout once its end of the cable is open, and exits 0
// after a transfer that went as its mode says, 1 otherwise. Refusing, full
// and slow, it stays until the sender has gone or it is ended.
#include <ticables.h>
#include <unistd.h>

#include <csignal>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <string>
#include <vector>

namespace {

// Command IDs (TI-83 and TI-83+ Link Protocol Guides, "Packet formats").
constexpr std::uint8_t kVar = 0x06, kCts = 0x09, kData = 0x15, kVer = 0x2D, kSkip = 0x36,
                       kAck = 0x56, kErr = 0x5A, kRdy = 0x68, kScr = 0x6D, kEot = 0x92, kRts = 0xC9;
// Rejection codes of SKIP/EXIT.
constexpr std::uint8_t kExit = 0x01, kOutOfMemory = 0x03;

// How long the fake waits for the computer before it gives up.
constexpr int kIdleLimitMs = 60000;

enum class Mode { Accept, Refuse, Full, Break, Slow };

struct Packet {
  std::uint8_t machine = 0, command = 0;
  std::vector<std::uint8_t> data;
  std::uint8_t checksum[2] = {0, 0};  // as received
  bool checksumOk = true;
};

// Commands that carry data, and so a checksum.
bool HasData(std::uint8_t command) {
  return command == kVar || command == kData || command == kSkip || command == kRts ||
         command == 0xA2 /* REQ */ || command == 0x88 /* DEL */;
}

std::uint16_t Sum(const std::vector<std::uint8_t>& bytes) {
  unsigned sum = 0;
  for (std::uint8_t b : bytes) sum += b;
  return static_cast<std::uint16_t>(sum);
}

// With FAKE_CALC_TRACE set, each packet received is told on stderr.
void Trace(const Packet& p) {
  static const bool on = std::getenv("FAKE_CALC_TRACE") != nullptr;
  if (on)
    std::fprintf(stderr, "fake calculator: got %02X %02X, %zu bytes%s\n", p.machine, p.command,
                 p.data.size(), p.checksumOk ? "" : ", bad checksum");
}

class Link {
 public:
  Link(CableHandle* cable, std::uint8_t machine) : cable_(cable), machine_(machine) {}

  bool Receive(Packet& p) {
    std::uint8_t head[4];
    if (!AwaitFirstByte(head[0]) || !Read(head + 1, 3)) return false;
    p.machine = head[0];
    p.command = head[1];
    const std::size_t length = head[2] | (head[3] << 8);
    p.data.clear();
    p.checksumOk = true;
    if (!HasData(p.command)) {
      Trace(p);
      return true;
    }
    p.data.resize(length);
    if (!Read(p.data.data(), length) || !Read(p.checksum, 2)) return false;
    p.checksumOk = (p.checksum[0] | (p.checksum[1] << 8)) == Sum(p.data);
    Trace(p);
    return true;
  }

  // The virtual cable's read returns at once, with nothing or with part of
  // what was asked, when fewer bytes are there; so each byte is read once the
  // cable says one is there. While no sender has its end open, it says so
  // and the read gives nothing: the first byte of a packet, a machine ID, is
  // never FFh, so a byte still FFh then means the sender has not come yet, or
  // (after the first packet) has gone.
  bool AwaitFirstByte(std::uint8_t& out) {
    for (int waited = 0; waited < kIdleLimitMs; ++waited) {
      if (!WaitForByte()) return false;
      out = 0xFF;
      if (ticables_cable_recv(cable_, &out, 1) != 0) return false;
      if (out != 0xFF) {
        started_ = true;
        return true;
      }
      if (started_) return false;
      usleep(1000);
    }
    return false;
  }

  bool WaitForByte() {
    for (int waited = 0; waited < kIdleLimitMs; ++waited) {
      CableStatus status = STATUS_NONE;
      if (ticables_cable_check(cable_, &status) != 0) return false;
      if (status & STATUS_RX) return true;
      usleep(1000);
    }
    return false;
  }

  // Drops what an earlier sender left in the cable: a sender that stays
  // open (a window sending twice) may have written its last answers after
  // the fake before this one had ended.
  void Drain() {
    for (int i = 0; i < 65536; ++i) {
      CableStatus status = STATUS_NONE;
      if (ticables_cable_check(cable_, &status) != 0 || !(status & STATUS_RX)) return;
      std::uint8_t b = 0xFF;
      if (ticables_cable_recv(cable_, &b, 1) != 0 || b == 0xFF) return;
    }
  }

  bool Read(std::uint8_t* out, std::size_t count) {
    for (std::size_t i = 0; i < count; ++i)
      if (!WaitForByte() || ticables_cable_recv(cable_, out + i, 1) != 0) return false;
    return true;
  }

  bool Send(std::uint8_t command, const std::vector<std::uint8_t>& data = {}) {
    std::vector<std::uint8_t> bytes = {machine_, command, std::uint8_t(data.size()),
                                       std::uint8_t(data.size() >> 8)};
    if (!data.empty()) {
      bytes.insert(bytes.end(), data.begin(), data.end());
      const std::uint16_t sum = Sum(data);
      bytes.push_back(std::uint8_t(sum));
      bytes.push_back(std::uint8_t(sum >> 8));
    }
    return ticables_cable_send(cable_, bytes.data(), static_cast<std::uint32_t>(bytes.size())) == 0;
  }

 private:
  CableHandle* cable_;
  std::uint8_t machine_;
  bool started_ = false;
};

bool WriteFile(const std::string& path, const std::vector<std::uint8_t>& bytes) {
  std::ofstream out(path, std::ios::binary | std::ios::trunc);
  out.write(reinterpret_cast<const char*>(bytes.data()), std::streamsize(bytes.size()));
  return bool(out);
}

// The TI-83 Plus's answer to VER (TI-83+ Link Protocol Guide, "OS & BIOS
// version"): OS 1.19, BIOS 1.00, battery good, hardware 0 (TI-83 Plus),
// language 0109h, then three zero bytes.
const std::vector<std::uint8_t> kPlusVersion = {0x01, 0x13, 0x01, 0x00, 0x00, 0x00,
                                                0x09, 0x01, 0x00, 0x00, 0x00};

// Sends a DATA packet and takes the computer's ACK of it.
bool SendData(Link& link, const std::vector<std::uint8_t>& data) {
  Packet p;
  return link.Send(kData, data) && link.Receive(p) && p.command == kAck;
}

// Answers what a calculator at its home screen answers, until a request to
// send a variable comes; false when the link ends first. Packets for other
// calculators, and commands this calculator does not know, go unanswered.
// The check for ready (RDY) is in the TI-83 Plus's guide; the TI-83 answers it
// the same way.
bool AwaitRts(Link& link, bool plus, Packet& p) {
  const std::uint8_t forMe = plus ? 0x23 : 0x03;
  for (;;) {
    if (!link.Receive(p)) return false;
    if (!p.checksumOk) {
      link.Send(kErr);
      continue;
    }
    const bool mine = p.machine == forMe || p.machine == 0x00;
    if (!mine) continue;
    switch (p.command) {
      case kRts:
        return true;
      case kRdy:
        link.Send(kAck);
        break;
      case kScr:
        // A blank screen: 64 rows of 12 bytes.
        link.Send(kAck);
        if (!SendData(link, std::vector<std::uint8_t>(768, 0))) return false;
        break;
      case kVer:
        if (!plus) break;
        link.Send(kAck);
        if (!link.Receive(p) || p.command != kCts) return false;
        link.Send(kAck);
        if (!SendData(link, kPlusVersion)) return false;
        break;
      default:
        break;
    }
  }
}

int Run(Link& link, bool plus, Mode mode, const std::string& record) {
  Packet p;
  if (!AwaitRts(link, plus, p)) return 1;
  if (mode == Mode::Slow) {
    // Never answers: the sender's time limit decides. Drains the line until
    // the sender closes its end or this process is ended.
    while (link.Receive(p)) {
    }
    return 0;
  }
  const std::vector<std::uint8_t> header = p.data;
  link.Send(kAck);
  if (mode == Mode::Refuse || mode == Mode::Full) {
    if (!link.Send(kSkip, {mode == Mode::Full ? kOutOfMemory : kExit})) return 1;
    // The sender acknowledges and closes; the virtual cable may lose what
    // comes just before a close, so the fake stays until ended, the SKIP
    // readable, and checks nothing more.
    while (link.Receive(p)) {
    }
    return 0;
  }
  link.Send(kCts);
  if (!link.Receive(p) || p.command != kAck) return 1;
  if (mode == Mode::Break) {
    // Takes the start of the DATA packet, then is gone, as when the cable is
    // pulled out.
    std::uint8_t head[4];
    return link.Read(head, 4) ? 0 : 1;
  }
  for (;;) {
    if (!link.Receive(p)) return 1;
    if (p.command == kData && !p.checksumOk) {
      link.Send(kErr);
      continue;
    }
    break;
  }
  if (p.command != kData) return 1;
  const std::vector<std::uint8_t> data = p.data;
  const std::vector<std::uint8_t> checksum = {p.checksum[0], p.checksum[1]};
  link.Send(kAck);
  if (!link.Receive(p) || p.command != kEot) return 1;
  link.Send(kAck);
  if (!record.empty() &&
      !(WriteFile(record + ".header", header) && WriteFile(record + ".data", data) &&
        WriteFile(record + ".checksum", checksum)))
    return 1;
  return 0;
}

}  // namespace

int main(int argc, char** argv) {
  std::string model = "ti83", modeName = "accept", record;
  int port = 2;
  for (int i = 1; i + 1 < argc; i += 2) {
    const std::string option = argv[i], value = argv[i + 1];
    if (option == "--model")
      model = value;
    else if (option == "--mode")
      modeName = value;
    else if (option == "--port")
      port = std::atoi(value.c_str());
    else if (option == "--record")
      record = value;
  }
  Mode mode;
  if (modeName == "accept")
    mode = Mode::Accept;
  else if (modeName == "refuse")
    mode = Mode::Refuse;
  else if (modeName == "full")
    mode = Mode::Full;
  else if (modeName == "break")
    mode = Mode::Break;
  else if (modeName == "slow")
    mode = Mode::Slow;
  else {
    std::fprintf(stderr, "fake calculator: unknown mode %s\n", modeName.c_str());
    return 2;
  }
  if (model != "ti83" && model != "ti83plus") {
    std::fprintf(stderr, "fake calculator: unknown model %s\n", model.c_str());
    return 2;
  }
  const std::uint8_t machine = model == "ti83" ? 0x83 : 0x73;

  // The sender may be gone before the last ACK: that write must fail, not
  // end the fake.
  std::signal(SIGPIPE, SIG_IGN);
  ticables_library_init();
  CableHandle* cable = ticables_handle_new(CABLE_TIE, port == 1 ? PORT_1 : PORT_2);
  if (cable == nullptr) return 2;
  // Long enough for any sender; a test ends a fake that waits for nothing.
  ticables_options_set_timeout(cable, 600);
  if (ticables_cable_open(cable) != 0) {
    std::fprintf(stderr, "fake calculator: cannot open the virtual cable\n");
    return 2;
  }
  Link link(cable, machine);
  link.Drain();
  std::puts("ready");
  std::fflush(stdout);
  const int status = Run(link, model == "ti83plus", mode, record);
  ticables_cable_close(cable);
  ticables_handle_del(cable);
  ticables_library_exit();
  return status;
}
