#include "tests/classic/test_calculator.h"

#include <cstdio>

#include "tests/fakes/classic_packets.h"

namespace classictest {
namespace {

using namespace fakeclassic;

std::string Hex(unsigned value) {
  char text[8];
  std::snprintf(text, sizeof text, "%02Xh", value);
  return text;
}

}  // namespace

bool TestCalculator::Write(const Bytes& bytes) {
  if (gone_) return false;
  log_.insert(log_.end(), bytes.begin(), bytes.end());
  if (refused_) Problem("bytes after the acknowledgement of a refusal");
  pending_.insert(pending_.end(), bytes.begin(), bytes.end());
  while (pending_.size() >= kHeadSize) {
    if (pending_[0] != ComputerId(plus_)) Problem("machine ID " + Hex(pending_[0]));
    const std::uint8_t command = pending_[1];
    const std::size_t length = DataLength(pending_.data());
    const std::size_t size = PacketSize(pending_.data());
    if (pending_.size() < size) break;
    const auto dataStart = pending_.begin() + std::ptrdiff_t(kHeadSize);
    const Bytes data(dataStart, dataStart + std::ptrdiff_t(length));
    if (HasData(command) && !SumMatches(data, &pending_[kHeadSize + length]))
      Problem("bad checksum in " + Hex(command));
    pending_.erase(pending_.begin(), pending_.begin() + std::ptrdiff_t(size));
    OnPacket(command, data);
    if (gone_) return false;
  }
  return true;
}

void TestCalculator::OnPacket(std::uint8_t command, const Bytes& data) {
  if (refused_) return;
  switch (step_) {
    case Step::Header:
      if (command != kRts) return Problem("packet " + Hex(command) + " before the header");
      if (data.size() != (plus_ ? 13u : 11u)) Problem("a header of the wrong size");
      received_.header = data;
      if (behaviour_ == Behaviour::Silent) return;
      if (behaviour_ == Behaviour::HeaderErr && !headerErrSent_) {
        headerErrSent_ = true;
        return Answer(kErr);
      }
      Answer(kAck);
      step_ = Step::AckOfAnswer;
      if (behaviour_ == Behaviour::Exit || behaviour_ == Behaviour::Skip ||
          behaviour_ == Behaviour::Full || behaviour_ == Behaviour::BadChecksum) {
        const std::uint8_t code = behaviour_ == Behaviour::Full   ? kOutOfMemoryCode
                                  : behaviour_ == Behaviour::Skip ? kSkipCode
                                                                  : kExitCode;
        Answer(kSkip, {code});
        if (behaviour_ == Behaviour::BadChecksum) outbox_.back() ^= 0xFF;
        refusing_ = true;
        return;
      }
      return Answer(kCts);
    case Step::AckOfAnswer:
      if (command != kAck) return Problem("packet " + Hex(command) + " where ACK belongs");
      refused_ = refusing_;
      step_ = Step::Data;
      return;
    case Step::Data:
      if (command != kData) return Problem("packet " + Hex(command) + " where data belongs");
      ++received_.dataSends;
      if (behaviour_ == Behaviour::Vanish) {
        gone_ = true;
        return;
      }
      if (behaviour_ == Behaviour::ErrAlways ||
          (behaviour_ == Behaviour::ErrOnce && received_.dataSends == 1))
        return Answer(kErr);
      received_.data = data;
      Answer(kAck);
      step_ = Step::End;
      return;
    case Step::End:
      if (command != kEot) return Problem("packet " + Hex(command) + " where EOT belongs");
      received_.endOfTransmission = true;
      step_ = Step::Over;
      if (behaviour_ != Behaviour::NoEndAck) Answer(kAck);
      return;
    case Step::Over:
      return Problem("packet " + Hex(command) + " after the end of the transmission");
  }
}

void TestCalculator::Answer(std::uint8_t command, const Bytes& data) {
  const Bytes packet = CalculatorPacket(plus_, command, data);
  outbox_.insert(outbox_.end(), packet.begin(), packet.end());
}

std::optional<Bytes> TestCalculator::Read() {
  if (gone_) return std::nullopt;
  std::size_t count = outbox_.size();
  if (behaviour_ == Behaviour::Trickle && count > 1) count = 1;
  // Apart from Together, the answers come one packet a read.
  if (behaviour_ != Behaviour::Together && behaviour_ != Behaviour::Trickle && count > kHeadSize &&
      outbox_[1] != kSkip)
    count = kHeadSize;
  Bytes out(outbox_.begin(), outbox_.begin() + std::ptrdiff_t(count));
  outbox_.erase(outbox_.begin(), outbox_.begin() + std::ptrdiff_t(count));
  return out;
}

}  // namespace classictest
