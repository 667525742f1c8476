#include "dusb/sender.h"

#include <algorithm>
#include <utility>

#include "dusb/commands.h"

namespace dusb {
namespace {

// A delay longer than this is cut to it; more delays than this in a row
// count as no answer, so that a calculator that only ever asks to wait
// cannot keep the send going for ever.
constexpr std::uint32_t kMaxDelayMicroseconds = 1'000'000;
constexpr int kMaxDelaysInARow = 50;

}  // namespace

Sender::Sender(Variable variable, SenderOptions options)
    : variable_(std::move(variable)), options_(options), reader_(options.requestedBufferSize) {
  writes_.push_back(
      EncodeRaw(BufferSizePacket(RawType::BufferSizeRequest, options_.requestedBufferSize)));
  UpdateAction();
}

void Sender::Written() {
  if (action_.kind != Action::Kind::Write) return;
  writes_.pop_front();
  UpdateAction();
}

void Sender::Waited() {
  waitPending_ = false;
  UpdateAction();
}

void Sender::Received(const std::uint8_t* bytes, std::size_t size) {
  if (action_.kind != Action::Kind::Read) return;
  reader_.Feed(bytes, size);
  while (outcome_ == Outcome::Sending) {
    const std::optional<RawPacket> packet = reader_.Next();
    if (!packet) break;
    OnRawPacket(*packet);
  }
  if (reader_.garbled()) Finish(Outcome::Garbled);
  UpdateAction();
}

void Sender::Failed(Failure failure) {
  // Nothing more goes out, not even an acknowledgement owed.
  writes_.clear();
  waitPending_ = false;
  if (outcome_ == Outcome::Sending)
    outcome_ = sending::OutcomeOfFailure(failure, requestAccepted_, contentsTaken_);
  UpdateAction();
}

void Sender::Finish(Outcome outcome) {
  if (outcome_ != Outcome::Sending) return;
  outcome_ = outcome;
  // The acknowledgement of the calculator's last answer still goes out;
  // after garbled bytes nothing does.
  if (outcome == Outcome::Garbled) writes_.clear();
}

void Sender::UpdateAction() {
  action_ = {};
  if (!writes_.empty()) {
    action_.kind = Action::Kind::Write;
    action_.bytes = writes_.front();
  } else if (outcome_ != Outcome::Sending) {
    action_.kind = Action::Kind::Finish;
  } else if (waitPending_) {
    action_.kind = Action::Kind::Wait;
    action_.microseconds = pendingWait_;
  } else {
    action_.kind = Action::Kind::Read;
  }
}

void Sender::Send(const VirtualPacket& packet) {
  fragments_ = Fragment(packet, maxData_);
  nextFragment_ = 0;
  emptyTransferAfterLast_ = NeedsEmptyTransfer(packet.payload.size(), maxData_);
  WriteNextFragment();
}

void Sender::WriteNextFragment() {
  writes_.push_back(EncodeRaw(fragments_[nextFragment_++]));
  if (nextFragment_ == fragments_.size() && emptyTransferAfterLast_) writes_.push_back({});
  awaitingFragmentAck_ = true;
}

void Sender::OnRawPacket(const RawPacket& packet) {
  if (step_ == Step::BufferSize) {
    const std::uint64_t granted =
        packet.data.size() == 4 ? ReadBigEndian(packet.data.data(), 4) : 0;
    if (packet.type != RawType::BufferSizeAllocation || granted <= kVirtualHeaderSize ||
        granted > options_.requestedBufferSize)
      return Finish(Outcome::Garbled);
    maxData_ = static_cast<std::size_t>(granted);
    step_ = Step::Ping;
    return Send(PingPacket());
  }
  if (awaitingFragmentAck_) {
    if (packet.type != RawType::Acknowledge || packet.data.size() != 2 ||
        packet.data[0] != kAcknowledgeData[0] || packet.data[1] != kAcknowledgeData[1])
      return Finish(Outcome::Garbled);
    return OnFragmentAcknowledged();
  }
  writes_.push_back(EncodeRaw(AcknowledgePacket()));
  switch (assembler_.Add(packet)) {
    case VirtualAssembler::State::Garbled:
      return Finish(Outcome::Garbled);
    case VirtualAssembler::State::Complete:
      return OnVirtualPacket(assembler_.Take());
    case VirtualAssembler::State::Incomplete:
      return;
  }
}

void Sender::OnFragmentAcknowledged() {
  awaitingFragmentAck_ = false;
  if (step_ == Step::Contents) contentsAcknowledged_ += fragments_[nextFragment_ - 1].data.size();
  if (nextFragment_ < fragments_.size()) return WriteNextFragment();
  // The whole packet is out; the end of the transmission has no answer.
  if (step_ == Step::EndOfTransmission) Finish(Outcome::Sent);
}

void Sender::OnVirtualPacket(const VirtualPacket& packet) {
  if (packet.type == VirtualType::Delay) {
    const std::optional<std::uint32_t> delay = DelayOf(packet.payload);
    if (!delay) return Finish(Outcome::Garbled);
    if (++delaysInARow_ > kMaxDelaysInARow) return Finish(Outcome::NoAnswer);
    pendingWait_ = std::min(*delay, kMaxDelayMicroseconds);
    waitPending_ = true;
    return;
  }
  delaysInARow_ = 0;
  if (packet.type == VirtualType::Error) {
    // A calculator that cannot tell its free RAM can still take the program.
    if (step_ == Step::FreeRam) return SendRequestToSend();
    const std::optional<std::uint16_t> code = ErrorCodeOf(packet.payload);
    errorCode_ = code ? *code : 0;
    return Finish(code == kErrorOutOfMemory ? Outcome::OutOfMemory : Outcome::Refused);
  }
  OnAnswer(packet);
}

void Sender::OnAnswer(const VirtualPacket& packet) {
  const auto expect = [&](VirtualType type) {
    if (packet.type != type) Finish(Outcome::Garbled);
    return packet.type == type;
  };
  switch (step_) {
    case Step::Ping:
      if (!expect(VirtualType::ModeSet)) return;
      if (!options_.checkFreeRam) return SendRequestToSend();
      step_ = Step::FreeRam;
      return Send(FreeRamRequestPacket());
    case Step::FreeRam: {
      if (!expect(VirtualType::ParameterData)) return;
      const std::optional<std::uint64_t> freeRam = FreeRamOfAnswer(packet.payload);
      if (freeRam && *freeRam < variable_.contents.size()) return Finish(Outcome::OutOfMemory);
      return SendRequestToSend();
    }
    case Step::RequestToSend:
      if (!expect(VirtualType::DataAcknowledge)) return;
      requestAccepted_ = true;
      step_ = Step::Contents;
      return Send(ContentsPacket(variable_.contents));
    case Step::Contents:
      if (!expect(VirtualType::DataAcknowledge)) return;
      contentsTaken_ = true;
      step_ = Step::EndOfTransmission;
      return Send(EndOfTransmissionPacket());
    case Step::BufferSize:
    case Step::EndOfTransmission:
      return Finish(Outcome::Garbled);
  }
}

void Sender::SendRequestToSend() {
  step_ = Step::RequestToSend;
  Send(RequestToSendPacket(
      {variable_.name, variable_.type, static_cast<std::uint32_t>(variable_.contents.size())}));
}

std::string Sender::message() const {
  if (outcome_ == Outcome::Sending) return {};
  return sending::English(sending::EndMessage(*this, false));
}

sending::Refusal Sender::refusal() const {
  if (errorCode_ < 0) return {};
  return {sending::Refusal::Kind::UsbError, errorCode_};
}

int Sender::percent() const {
  if (outcome_ == Outcome::Sent) return 100;
  const std::size_t total = kVirtualHeaderSize + variable_.contents.size();
  return static_cast<int>(std::min<std::size_t>(99, contentsAcknowledged_ * 100 / total));
}

}  // namespace dusb
