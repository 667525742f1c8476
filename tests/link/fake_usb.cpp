// A TI-84 Plus on its own USB port taking a variable, by the facts of the
// public notes on TI's USB protocol (B. Moody's "DirectUSB.txt"; R. Liévin's
// "direct-usb-protocol.txt"). Raw packets: a 4-byte big-endian length of the
// data that follows, a type byte, the data. Types 1 and 2 ask for and grant
// the buffer size; 3 and 4 carry a virtual packet (4 its last part), each
// acknowledged by a type 5 (E0 00) before the next goes. A virtual packet is
// a 4-byte big-endian payload size, a 2-byte type, then the payload, cut
// into raw packets of at most the granted size. Every packet of the sender
// is checked: its sizes, that it is the one the exchange expects, that
// nothing follows an error packet or the end of transmission.
#include <cstdio>
#include <string>

#include "tests/fakes/usb_packets.h"
#include "tests/link/fake_calculator.h"

namespace fakecalc {
namespace {

using fakeusb::kBufferGrant;
using fakeusb::kBufferRequest;
using fakeusb::kLastPart;
using fakeusb::kMorePart;
using fakeusb::kNormalMode;
using fakeusb::kPartAck;
constexpr std::uint16_t kPing = 0x0001, kRequestToSend = 0x000B, kContents = 0x000D,
                        kModeSet = 0x0012, kDataAck = 0xAA00, kDelay = 0xBB00,
                        kEndOfTransmission = 0xDD00, kError = 0xEE00;
// The buffer a TI-84 Plus grants, whatever the computer asks.
constexpr std::uint32_t kBufferSize = 250;
constexpr std::size_t kVirtualHeader = 6;
// The error codes it answers with: a refusal (invalid argument or name) and
// a full memory, as libticalcs's table of the calculator's codes has them.
constexpr std::uint16_t kRefusedCode = 0x0004, kOutOfMemoryCode = 0x000C;

std::uint32_t BigEndian(const std::uint8_t* b, int count) {
  return static_cast<std::uint32_t>(fakeusb::BigEndian(b, count));
}
using fakeusb::PutBigEndian;

struct Raw {
  std::uint8_t type = 0;
  std::vector<std::uint8_t> data;
};

struct Virtual {
  std::uint16_t type = 0;
  std::vector<std::uint8_t> payload;
};

class UsbLink {
 public:
  explicit UsbLink(FakeEnd& end) : end_(end) {}

  bool ReceiveRaw(Raw& r, std::uint32_t limit) {
    std::uint8_t head[5];
    if (!end_.Read(head, 5)) return false;
    const std::uint32_t size = BigEndian(head, 4);
    if (size > limit) return Fail("a raw packet of " + std::to_string(size) + " bytes");
    r.type = head[4];
    r.data.assign(size, 0);
    return end_.Read(r.data.data(), size);
  }

  bool SendRaw(std::uint8_t type, const std::vector<std::uint8_t>& data) {
    return end_.Write(fakeusb::RawPacket(type, data));
  }

  // Reads one virtual packet, acknowledging each of its raw packets.
  bool ReceiveVirtual(Virtual& v) {
    Raw r;
    std::vector<std::uint8_t> whole;
    do {
      if (!ReceiveRaw(r, kBufferSize)) return false;
      if (r.type != kMorePart && r.type != kLastPart)
        return Fail("raw packet type " + std::to_string(r.type) + " inside a virtual packet");
      whole.insert(whole.end(), r.data.begin(), r.data.end());
      if (!SendRaw(kPartAck, fakeusb::kAckData)) return false;
    } while (r.type == kMorePart);
    if (whole.size() < kVirtualHeader) return Fail("a virtual packet without its header");
    const std::uint32_t size = BigEndian(whole.data(), 4);
    if (size != whole.size() - kVirtualHeader)
      return Fail("a virtual packet that says " + std::to_string(size) + " bytes and has " +
                  std::to_string(whole.size() - kVirtualHeader));
    v.type = std::uint16_t(BigEndian(whole.data() + 4, 2));
    v.payload.assign(whole.begin() + kVirtualHeader, whole.end());
    return true;
  }

  bool Expect(std::uint16_t type, Virtual& v) {
    if (!ReceiveVirtual(v)) return Fail("no virtual packet " + Hex(type, 4) + " came");
    if (v.type != type)
      return Fail("got " + Hex(v.type, 4) + " where " + Hex(type, 4) + " belongs");
    return true;
  }

  // Sends a virtual packet in raw packets of the granted size, each
  // acknowledged by the sender.
  bool SendVirtual(std::uint16_t type, const std::vector<std::uint8_t>& payload) {
    std::vector<std::uint8_t> whole;
    PutBigEndian(whole, std::uint32_t(payload.size()), 4);
    PutBigEndian(whole, type, 2);
    whole.insert(whole.end(), payload.begin(), payload.end());
    for (std::size_t at = 0; at < whole.size(); at += kBufferSize) {
      const std::size_t end = std::min(whole.size(), at + kBufferSize);
      const bool last = end == whole.size();
      Raw ack;
      if (!SendRaw(last ? kLastPart : kMorePart,
                   {whole.begin() + std::ptrdiff_t(at), whole.begin() + std::ptrdiff_t(end)}) ||
          !ReceiveRaw(ack, kBufferSize))
        return Fail("no acknowledgement of a raw packet");
      if (ack.type != kPartAck || ack.data != fakeusb::kAckData)
        return Fail("a raw acknowledgement of type " + std::to_string(ack.type));
    }
    return true;
  }

 private:
  FakeEnd& end_;
};

// The request to send: folder-name length and name, variable-name length,
// the name and a NUL, the size (4 bytes), a mode byte, an attribute count,
// then each attribute as id, size and value. Put in the layout of a program
// file's entry header: data length (little-endian), type, 8-byte name,
// version, flag (80h archived).
bool ReadRequest(const std::vector<std::uint8_t>& p, std::vector<std::uint8_t>& header) {
  std::size_t at = 0;
  auto has = [&](std::size_t n) { return at + n <= p.size(); };
  if (!has(1) || !has(1 + p[0] + (p[0] > 0 ? 1 : 0) + 1)) return Fail("a short request to send");
  at += 1 + p[0] + (p[0] > 0 ? 1 : 0);
  const std::size_t nameLength = p[at++];
  if (nameLength == 0 || nameLength > 8 || !has(nameLength + 1 + 4 + 1 + 2) ||
      p[at + nameLength] != 0)
    return Fail("a bad variable name in the request to send");
  std::vector<std::uint8_t> name(p.begin() + std::ptrdiff_t(at),
                                 p.begin() + std::ptrdiff_t(at + nameLength));
  name.resize(8, 0);
  at += nameLength + 1;
  const std::uint32_t size = BigEndian(&p[at], 4);
  at += 4 + 1;
  std::uint16_t count = std::uint16_t(BigEndian(&p[at], 2));
  at += 2;
  int type = -1, version = 0, archived = 0;
  for (; count > 0; --count) {
    if (!has(4)) return Fail("a short attribute");
    const std::uint16_t id = std::uint16_t(BigEndian(&p[at], 2));
    const std::uint16_t length = std::uint16_t(BigEndian(&p[at + 2], 2));
    at += 4;
    if (!has(length)) return Fail("a short attribute");
    if (id == 0x0002 && length == 4 && p[at] == 0xF0 && p[at + 1] == 0x07 && p[at + 2] == 0)
      type = p[at + 3];
    if (id == 0x0003 && length == 1) archived = p[at];
    if (id == 0x0008 && length == 4) version = p[at + 3];
    at += length;
  }
  if (type < 0 || at != p.size()) return Fail("a request to send without its type");
  header = {std::uint8_t(size), std::uint8_t(size >> 8), std::uint8_t(type)};
  header.insert(header.end(), name.begin(), name.end());
  header.push_back(std::uint8_t(version));
  header.push_back(archived ? 0x80 : 0x00);
  return true;
}

// The buffer sizes and the ping, answered by the mode set.
bool StartSession(UsbLink& link) {
  Raw r;
  if (!link.ReceiveRaw(r, 4) || r.type != kBufferRequest || r.data.size() != 4)
    return Fail("no buffer size request came first");
  std::vector<std::uint8_t> grant;
  PutBigEndian(grant, kBufferSize, 4);
  Virtual ping;
  if (!link.SendRaw(kBufferGrant, grant) || !link.Expect(kPing, ping)) return false;
  if (ping.payload != kNormalMode) return Fail("a ping for another mode");
  return link.SendVirtual(kModeSet, {});
}

bool Answer(UsbLink& link, Mode mode) {
  if (mode == Mode::Delay && !link.SendVirtual(kDelay, {0x00, 0x01, 0x86, 0xA0}))
    return false;  // 100000 microseconds
  return link.SendVirtual(kDataAck, {0x00, 0x01});
}

}  // namespace

bool RunUsb(FakeEnd& end, Mode mode, Received& received) {
  UsbLink link(end);
  Virtual v;
  if (!StartSession(link) || !link.Expect(kRequestToSend, v) ||
      !ReadRequest(v.payload, received.header))
    return false;
  if (mode == Mode::Silent) {
    end.DrainUntilGone();
    return true;
  }
  if (mode == Mode::Refuse || mode == Mode::Full) {
    const std::uint16_t code = mode == Mode::Full ? kOutOfMemoryCode : kRefusedCode;
    if (!link.SendVirtual(kError, {std::uint8_t(code >> 8), std::uint8_t(code)})) return false;
    if (!end.SenderGoesQuietly()) return Fail("the sender went on after an error packet");
    return true;
  }
  if (!Answer(link, mode)) return false;
  if (mode == Mode::Break) {
    // Takes the start of the contents, then is gone.
    std::uint8_t head[5];
    return end.Read(head, 5);
  }
  if (!link.Expect(kContents, v)) return false;
  const std::size_t declared = received.header[0] | (received.header[1] << 8);
  if (v.payload.size() != declared)
    return Fail("contents of " + std::to_string(v.payload.size()) + " bytes, announced " +
                std::to_string(declared));
  received.data = v.payload;
  if (!Answer(link, mode) || !link.Expect(kEndOfTransmission, v)) return false;
  if (!v.payload.empty()) return Fail("an end of transmission with a payload");
  if (!end.SenderGoesQuietly()) return Fail("the sender went on after the end of transmission");
  return true;
}

}  // namespace fakecalc
