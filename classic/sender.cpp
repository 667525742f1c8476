#include "classic/sender.h"

#include <algorithm>
#include <utility>

namespace classic {
namespace {

// How often a packet goes when the calculator keeps answering ERR.
constexpr int kMaxSends = 3;

}  // namespace

Sender::Sender(calcfile::ProgramVariable variable)
    : variable_(std::move(variable)), ids_(MachineIdsOf(*variable_.calculator)) {
  // For percent(): the header and data packets with their heads and
  // checksums, and the computer's two bare packets (the ACK of the CTS, EOT).
  total_ = (variable_.header.size() + 6) + (variable_.contents.size() + 6) + 2 * 4;
  Send(Encode(ids_.computer, Command::Rts, variable_.header));
  UpdateAction();
}

void Sender::Send(Bytes packet) {
  lastPacket_ = packet;
  sends_ = 1;
  pendingWrite_ = std::move(packet);
  writePending_ = true;
}

// The computer's ACK, with 0 in its length field (as libticalcs's senders).
void Sender::Acknowledge() {
  pendingWrite_ = EncodeBare(ids_.computer, Command::Ack, 0);
  writePending_ = true;
}

void Sender::Written() {
  if (action_.kind != Action::Kind::Write) return;
  written_ += pendingWrite_.size();
  writePending_ = false;
  pendingWrite_.clear();
  // After the ACK of a CTS the data goes; after that of a SKIP/EXIT nothing.
  if (dataDue_) {
    dataDue_ = false;
    Send(Encode(ids_.computer, Command::Data, variable_.contents));
  }
  TakePackets();
  UpdateAction();
}

void Sender::Received(const std::uint8_t* bytes, std::size_t size) {
  if (action_.kind != Action::Kind::Read) return;
  reader_.Feed(bytes, size);
  TakePackets();
  UpdateAction();
}

// Answers the packets already read, up to the next write.
void Sender::TakePackets() {
  while (outcome_ == Outcome::Sending && !writePending_) {
    const std::optional<Packet> packet = reader_.Next();
    if (!packet) break;
    OnPacket(*packet);
  }
  if (reader_.garbled()) Finish(Outcome::Garbled);
}

void Sender::OnPacket(const Packet& packet) {
  if (packet.command == Command::Err && step_ != Step::ClearToSend) {
    if (sends_ >= kMaxSends) return Finish(Outcome::Broken);
    ++sends_;
    pendingWrite_ = lastPacket_;
    writePending_ = true;
    return;
  }
  switch (step_) {
    case Step::HeaderAck:
      if (packet.command != Command::Ack) return Finish(Outcome::Garbled);
      step_ = Step::ClearToSend;
      return;
    case Step::ClearToSend:
      if (packet.command == Command::Skip) {
        refusalCode_ = packet.data.empty() ? kExitCode : packet.data[0];
        Acknowledge();
        return Finish(refusalCode_ == kOutOfMemoryCode ? Outcome::OutOfMemory : Outcome::Refused);
      }
      if (packet.command != Command::Cts) return Finish(Outcome::Garbled);
      headerTaken_ = true;
      step_ = Step::DataAck;
      dataDue_ = true;  // the data goes once this ACK is written
      return Acknowledge();
    case Step::DataAck:
      if (packet.command != Command::Ack) return Finish(Outcome::Garbled);
      dataTaken_ = true;
      step_ = Step::EndAck;
      return Send(EncodeBare(ids_.computer, Command::Eot, 0));
    case Step::EndAck:
      // Whatever the calculator answers, the program is there.
      step_ = Step::Done;
      return Finish(Outcome::Sent);
    case Step::Done:
      return;
  }
}

void Sender::Failed(Failure failure) {
  writePending_ = false;
  dataDue_ = false;
  if (outcome_ == Outcome::Sending)
    outcome_ = sending::OutcomeOfFailure(failure, headerTaken_, dataTaken_);
  UpdateAction();
}

void Sender::Finish(Outcome outcome) {
  if (outcome_ != Outcome::Sending) return;
  outcome_ = outcome;
  // The acknowledgement of a SKIP/EXIT still goes out; after garbled bytes
  // or a packet damaged again and again nothing does.
  if (outcome != Outcome::Refused && outcome != Outcome::OutOfMemory) writePending_ = false;
}

void Sender::UpdateAction() {
  action_ = {};
  if (writePending_) {
    action_.kind = Action::Kind::Write;
    action_.bytes = pendingWrite_;
  } else if (outcome_ != Outcome::Sending) {
    action_.kind = Action::Kind::Finish;
  } else {
    action_.kind = Action::Kind::Read;
  }
}

sending::Refusal Sender::refusal() const {
  if (refusalCode_ < 0) return {};
  return {sending::Refusal::Kind::SkipCode, refusalCode_};
}

int Sender::percent() const {
  if (outcome_ == Outcome::Sent) return 100;
  return static_cast<int>(std::min<std::size_t>(99, written_ * 100 / total_));
}

}  // namespace classic
