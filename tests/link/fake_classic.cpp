// A TI-83 (machine ID 83h) or TI-83 Plus (73h) taking a variable by the
// silent link of TI's link guides, its packets as tests/fakes/classic_packets.h
// reads and makes them. Every packet of the sender is checked: its
// machine ID (03h to a TI-83, 23h to a TI-83 Plus), its checksum, that it is
// the one the exchange expects, and that nothing follows a refusal.
#include <cstdio>
#include <string>

#include "tests/fakes/classic_packets.h"
#include "tests/link/fake_calculator.h"

namespace fakecalc {
namespace {

using namespace fakeclassic;

// How often a sender may send the data when told again and again.
constexpr int kMostSends = 5;

struct Packet {
  std::uint8_t command = 0;
  Bytes data;
  std::uint8_t checksum[2] = {0, 0};
};

class ClassicLink {
 public:
  ClassicLink(FakeEnd& end, bool plus) : end_(end), plus_(plus) {}

  // Reads the sender's next packet and checks its machine ID and checksum;
  // a damaged packet is answered with ERR, as a calculator does.
  bool Receive(Packet& p) {
    std::uint8_t head[kHeadSize];
    if (!end_.Read(head, kHeadSize)) return false;
    const std::uint8_t expected = ComputerId(plus_);
    if (head[0] != expected)
      return Fail("machine ID " + Hex(head[0], 2) + " in a packet to a " +
                  (plus_ ? "TI-83 Plus" : "TI-83") + ", not " + Hex(expected, 2));
    p.command = head[1];
    p.data.assign(DataLength(head), 0);
    if (!HasData(p.command)) return true;
    if (!end_.Read(p.data.data(), p.data.size()) || !end_.Read(p.checksum, kSumSize))
      return Fail("the sender went halfway through a packet");
    if (!SumMatches(p.data, p.checksum)) {
      Send(kErr);
      return Fail("bad checksum in packet " + Hex(p.command, 2));
    }
    return true;
  }

  bool Expect(std::uint8_t command, Packet& p) {
    if (!Receive(p)) return Fail("no packet " + Hex(command, 2) + " came");
    if (p.command != command)
      return Fail("got packet " + Hex(p.command, 2) + " where " + Hex(command, 2) + " belongs");
    return true;
  }

  bool Send(std::uint8_t command, const Bytes& data = {}) {
    return end_.Write(CalculatorPacket(plus_, command, data));
  }

  FakeEnd& end() { return end_; }

 private:
  FakeEnd& end_;
  bool plus_;
};

// After a refusal the sender acknowledges it (the virtual cable may lose
// that last packet as the sender closes) and sends nothing more.
bool StopsWhenTold(ClassicLink& link) {
  Packet p;
  if (!link.Receive(p)) return true;
  if (p.command != kAck) return Fail("the sender went on after a refusal: " + Hex(p.command, 2));
  if (!link.end().SenderGoesQuietly()) return Fail("the sender went on after a refusal");
  return true;
}

// Takes the data packet, once asking for it again if the mode says so.
bool TakeData(ClassicLink& link, Mode mode, Packet& p) {
  if (!link.Expect(kData, p)) return false;
  if (mode == Mode::Garbled && !(link.Send(kErr) && link.Expect(kData, p))) return false;
  return link.Send(kAck);
}

// Asks for the data again and again: the sender gives up after a few sends.
bool RefuseDataAgainAndAgain(ClassicLink& link) {
  Packet p;
  for (int sends = 0; sends < kMostSends; ++sends) {
    if (!link.Receive(p)) return link.end().SenderGoesQuietly();
    if (p.command != kData) return Fail("got packet " + Hex(p.command, 2) + " where data belongs");
    link.Send(kErr);
  }
  return Fail("the sender kept sending the data");
}

// Never answers: hears the sender out, checking its request to send if one
// comes (a sender cancelled at once sends none).
bool HearSenderOut(ClassicLink& link) {
  Packet p;
  if (!link.Receive(p)) return true;
  if (p.command != kRts) return Fail("got packet " + Hex(p.command, 2) + " first");
  link.end().DrainUntilGone();
  return true;
}

}  // namespace

bool RunClassic(FakeEnd& end, bool plus, Mode mode, Received& received) {
  ClassicLink link(end, plus);
  if (mode == Mode::Silent) return HearSenderOut(link);
  Packet p;
  if (!link.Expect(kRts, p)) return false;
  if (p.data.size() != (plus ? 13u : 11u))
    return Fail("a variable header of " + std::to_string(p.data.size()) + " bytes");
  received.header = p.data;
  // Out of turn: a CTS where the ACK belongs; the sender gives up at once.
  if (mode == Mode::Nonsense) return link.Send(kCts) && end.SenderGoesQuietly();
  link.Send(kAck);
  if (mode == Mode::Refuse || mode == Mode::Skip || mode == Mode::Full) {
    const std::uint8_t code = mode == Mode::Full   ? kOutOfMemoryCode
                              : mode == Mode::Skip ? kSkipCode
                                                   : kExitCode;
    return link.Send(kSkip, {code}) && StopsWhenTold(link);
  }
  if (!link.Send(kCts) || !link.Expect(kAck, p)) return false;
  if (mode == Mode::Break) {
    // Takes the start of the data packet, then is gone.
    std::uint8_t head[kHeadSize];
    return end.Read(head, kHeadSize);
  }
  if (mode == Mode::Noisy) return RefuseDataAgainAndAgain(link);
  if (!TakeData(link, mode, p)) return false;
  received.data = p.data;
  received.checksum = {p.checksum[0], p.checksum[1]};
  if (!link.Expect(kEot, p) || !link.Send(kAck)) return false;
  if (!end.SenderGoesQuietly()) return Fail("the sender went on after the end of transmission");
  return true;
}

}  // namespace fakecalc
