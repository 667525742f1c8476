#include "tests/classic/test_calculator.h"

#include <cstdio>

namespace classictest {
namespace {

constexpr std::uint8_t kCts = 0x09, kData = 0x15, kSkip = 0x36, kAck = 0x56, kErr = 0x5A,
                       kEot = 0x92, kRts = 0xC9;

std::uint16_t Sum(const Bytes& bytes) {
  unsigned sum = 0;
  for (std::uint8_t b : bytes) sum += b;
  return static_cast<std::uint16_t>(sum);
}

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
  while (pending_.size() >= 4) {
    const std::uint8_t expected = plus_ ? 0x23 : 0x03;
    if (pending_[0] != expected) Problem("machine ID " + Hex(pending_[0]));
    const std::uint8_t command = pending_[1];
    const bool hasData = command == kRts || command == kData;
    const std::size_t length = hasData ? std::size_t(pending_[2] | pending_[3] << 8) : 0;
    const std::size_t size = hasData ? 4 + length + 2 : 4;
    if (pending_.size() < size) break;
    const Bytes data(pending_.begin() + 4, pending_.begin() + std::ptrdiff_t(4 + length));
    if (hasData && (pending_[4 + length] | pending_[5 + length] << 8) != Sum(data))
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
        const std::uint8_t code = behaviour_ == Behaviour::Full   ? 3
                                  : behaviour_ == Behaviour::Skip ? 2
                                                                  : 1;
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

// Its packets as a calculator sends them: machine ID 83h or 73h, the
// command, the length (0 without data), the data and its sum.
void TestCalculator::Answer(std::uint8_t command, const Bytes& data) {
  outbox_.push_back(plus_ ? 0x73 : 0x83);
  outbox_.push_back(command);
  outbox_.push_back(std::uint8_t(data.size()));
  outbox_.push_back(std::uint8_t(data.size() >> 8));
  if (data.empty()) return;
  outbox_.insert(outbox_.end(), data.begin(), data.end());
  const std::uint16_t sum = Sum(data);
  outbox_.push_back(std::uint8_t(sum));
  outbox_.push_back(std::uint8_t(sum >> 8));
}

std::optional<Bytes> TestCalculator::Read() {
  if (gone_) return std::nullopt;
  std::size_t count = outbox_.size();
  if (behaviour_ == Behaviour::Trickle && count > 1) count = 1;
  // Apart from Together, the answers come one packet a read.
  if (behaviour_ != Behaviour::Together && behaviour_ != Behaviour::Trickle && count > 4 &&
      outbox_[1] != kSkip)
    count = 4;
  Bytes out(outbox_.begin(), outbox_.begin() + std::ptrdiff_t(count));
  outbox_.erase(outbox_.begin(), outbox_.begin() + std::ptrdiff_t(count));
  return out;
}

}  // namespace classictest
