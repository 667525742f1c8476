#include "tests/dusb/test_calculator.h"

#include <algorithm>
#include <utility>

#include "tests/fakes/usb_packets.h"

namespace dusbtest {
namespace {

std::uint64_t BigEndian(const Bytes& bytes, std::size_t at, int count) {
  // Too few bytes throw std::out_of_range, as a reader's .at() would.
  static_cast<void>(bytes.at(at + static_cast<std::size_t>(count) - 1));
  return fakeusb::BigEndian(bytes.data() + at, count);
}

using fakeusb::PutBigEndian;
const Bytes& kAck = fakeusb::kAckData;
const Bytes& kPingMode = fakeusb::kNormalMode;
constexpr std::uint32_t kDelayMicroseconds = 100000;
constexpr std::size_t kTrickleBytes = 3;

}  // namespace

bool TestCalculator::Write(const Bytes& transfer) {
  if (settings_.behaviour == Behaviour::VanishHalfway &&
      contentsFragments_ >= settings_.vanishAfterFragments)
    gone_ = true;
  if (gone_) return false;
  if (!outbox_.empty() || !trickle_.empty())
    Problem("the computer wrote before reading what the calculator had to say");
  if (transfer.empty()) {
    ++emptyTransfers_;
    if (!waitingForEmptyTransfer_) {
      Problem("an empty transfer where none belongs");
      return true;
    }
    waitingForEmptyTransfer_ = false;
    QueueRaw(5, kAck);
    OnVirtual(static_cast<std::uint16_t>(BigEndian(incoming_, 4, 2)),
              Bytes(incoming_.begin() + 6, incoming_.end()));
    incoming_.clear();
    return true;
  }
  if (waitingForEmptyTransfer_) Problem("no empty transfer after a full last fragment");
  if (transfer.size() < 5) {
    Problem("a transfer shorter than a raw packet's header");
    return true;
  }
  const std::uint64_t length = BigEndian(transfer, 0, 4);
  if (transfer.size() != 5 + length) {
    Problem("a transfer of " + std::to_string(transfer.size()) + " bytes holding a raw packet of " +
            std::to_string(length) + " data bytes");
    return true;
  }
  OnRaw(transfer[4], Bytes(transfer.begin() + 5, transfer.end()));
  return true;
}

std::optional<Bytes> TestCalculator::Read() {
  if (gone_) return std::nullopt;
  if (settings_.behaviour == Behaviour::Silent) return Bytes{};
  if (trickle_.empty()) {
    if (outbox_.empty()) return Bytes{};
    trickle_ = outbox_.front();
    outbox_.erase(outbox_.begin());
    if (settings_.behaviour != Behaviour::Trickle) return std::exchange(trickle_, {});
  }
  const std::size_t count = std::min(kTrickleBytes, trickle_.size());
  Bytes piece(trickle_.begin(), trickle_.begin() + static_cast<std::ptrdiff_t>(count));
  trickle_.erase(trickle_.begin(), trickle_.begin() + static_cast<std::ptrdiff_t>(count));
  return piece;
}

void TestCalculator::OnRaw(std::uint8_t type, const Bytes& data) {
  if (type == 1) {
    if (bufferAgreed_) Problem("a second buffer size request");
    if (data.size() != 4) Problem("a buffer size request without its 4-byte size");
    bufferAgreed_ = true;
    Bytes granted;
    PutBigEndian(granted, settings_.bufferSize, 4);
    outbox_.push_back({});
    PutBigEndian(outbox_.back(), 4, 4);
    outbox_.back().push_back(2);
    outbox_.back().insert(outbox_.back().end(), granted.begin(), granted.end());
    return;
  }
  if (!bufferAgreed_)
    return Problem("a raw packet of type " + std::to_string(type) +
                   " before the buffer size was agreed");
  if (type == 5) {
    if (data != kAck) Problem("an acknowledgement that is not E0 00");
    if (!awaitingAck_) return Problem("an acknowledgement of nothing");
    awaitingAck_ = false;
    return SendNextFragment();
  }
  if (type != 3 && type != 4) return Problem("a raw packet of type " + std::to_string(type));
  if (awaitingAck_) Problem("a fragment before the calculator's fragment was acknowledged");
  OnFragment(type, data);
}

void TestCalculator::OnFragment(std::uint8_t type, const Bytes& data) {
  if (data.size() > settings_.bufferSize)
    Problem("a fragment of " + std::to_string(data.size()) + " bytes, over the " +
            std::to_string(settings_.bufferSize) + " granted");
  if (type == 3 && data.size() != settings_.bufferSize)
    Problem("a fragment with more to follow that is not full");
  const bool first = incoming_.empty();
  incoming_.insert(incoming_.end(), data.begin(), data.end());
  if (first && incoming_.size() < 6) {
    incoming_.clear();
    return Problem("a first fragment without the virtual packet's header");
  }
  fragmentsOfPacket_ = first ? 1 : fragmentsOfPacket_ + 1;
  if (BigEndian(incoming_, 4, 2) == 0x000D) ++contentsFragments_;
  if (type == 3) return QueueRaw(5, kAck);

  const std::uint64_t size = BigEndian(incoming_, 0, 4);
  if (incoming_.size() - 6 != size)
    Problem("a virtual packet of " + std::to_string(incoming_.size() - 6) + " bytes declared " +
            std::to_string(size));
  // A full last fragment of a packet in several: the calculator waits for
  // an empty transfer before it acknowledges.
  if (fragmentsOfPacket_ > 1 && data.size() == settings_.bufferSize) {
    waitingForEmptyTransfer_ = true;
    return;
  }
  QueueRaw(5, kAck);
  const Bytes payload(incoming_.begin() + 6, incoming_.end());
  const auto command = static_cast<std::uint16_t>(BigEndian(incoming_, 4, 2));
  incoming_.clear();
  OnVirtual(command, payload);
}

void TestCalculator::OnVirtual(std::uint16_t type, const Bytes& payload) {
  commands_.push_back(type);
  const bool delay = settings_.behaviour == Behaviour::Delay;
  switch (type) {
    case 0x0001:
      if (payload != kPingMode) Problem("a ping that does not set the normal mode");
      return Answer(0x0012, {});
    case 0x0007: {
      if (payload.size() != 4 || BigEndian(payload, 0, 2) != 1 ||
          BigEndian(payload, 2, 2) != 0x000E)
        Problem("a parameter request other than the free RAM");
      if (settings_.behaviour == Behaviour::NoFreeRam) return Answer(0xEE00, {0x00, 0x04});
      Bytes answer = {0x00, 0x01, 0x00, 0x0E, 0x00, 0x00, 0x08};
      PutBigEndian(answer, settings_.behaviour == Behaviour::LowRam ? 100 : settings_.freeRam, 8);
      if (delay) Answer(0xBB00, {0x00, 0x01, 0x86, 0xA0});
      return Answer(0x0008, answer);
    }
    case 0x000B:
      return OnRequestToSend(payload);
    case 0x000D:
      if (received_.name.empty()) Problem("contents without a request to send");
      if (payload.size() != received_.declaredSize)
        Problem("contents of " + std::to_string(payload.size()) + " bytes after a request for " +
                std::to_string(received_.declaredSize));
      received_.contents = payload;
      received_.contentsComplete = true;
      if (delay) Answer(0xBB00, {0x00, 0x01, 0x86, 0xA0});
      return Answer(0xAA00, {});
    case 0xDD00:
      if (!received_.contentsComplete) Problem("the end of transmission before the contents");
      if (!payload.empty()) Problem("an end of transmission with a payload");
      received_.endOfTransmission = true;
      return;
    default:
      return Problem("an unexpected virtual packet " + std::to_string(type));
  }
}

void TestCalculator::OnRequestToSend(const Bytes& p) {
  // folder length, name length, name, NUL, size, mode, attribute count,
  // then each attribute as id, size, value.
  if (p.size() < 2 || p[0] != 0) return Problem("a request to send with a folder");
  const std::size_t nameLength = p[1];
  std::size_t at = 2 + nameLength;
  if (p.size() < at + 1 + 4 + 1 + 2 || p[at] != 0) return Problem("a request to send cut short");
  received_.name.assign(p.begin() + 2, p.begin() + static_cast<std::ptrdiff_t>(at));
  received_.declaredSize = static_cast<std::uint32_t>(BigEndian(p, at + 1, 4));
  if (p[at + 5] != 0x01) Problem("a request to send whose mode is not 01");
  const std::uint64_t count = BigEndian(p, at + 6, 2);
  at += 8;
  bool sawType = false, sawArchived = false, sawVersion = false;
  for (std::uint64_t i = 0; i < count; ++i) {
    if (p.size() < at + 4) return Problem("an attribute cut short");
    const std::uint64_t id = BigEndian(p, at, 2), size = BigEndian(p, at + 2, 2);
    at += 4;
    if (p.size() < at + size) return Problem("an attribute's value cut short");
    if (id == 0x0002 && size == 4 && p[at] == 0xF0 && p[at + 1] == 0x07 && p[at + 2] == 0x00) {
      received_.type = p[at + 3];
      sawType = true;
    } else if (id == 0x0003 && size == 1) {
      received_.archived = p[at] != 0;
      sawArchived = true;
    } else if (id == 0x0008 && size == 4) {
      sawVersion = true;
    } else {
      Problem("an unknown attribute " + std::to_string(id));
    }
    at += size;
  }
  if (at != p.size()) Problem("bytes after the attributes");
  if (!sawType || !sawArchived || !sawVersion) Problem("an attribute missing");

  switch (settings_.behaviour) {
    case Behaviour::Refuse:
      return Answer(0xEE00, {0x00, 0x04});
    case Behaviour::OutOfMemory:
      return Answer(0xEE00, {0x00, 0x0C});
    case Behaviour::Delay:
      Answer(0xBB00, {0x00, 0x01, 0x86, 0xA0});
      [[fallthrough]];
    default:
      return Answer(0xAA00, {});
  }
}

void TestCalculator::Answer(std::uint16_t type, const Bytes& payload) {
  if (type == 0xBB00) ++delaysSent_;
  Bytes whole;
  PutBigEndian(whole, payload.size(), 4);
  PutBigEndian(whole, type, 2);
  whole.insert(whole.end(), payload.begin(), payload.end());
  for (std::size_t at = 0; at < whole.size(); at += settings_.bufferSize) {
    const std::size_t end = std::min(whole.size(), at + settings_.bufferSize);
    Bytes raw;
    PutBigEndian(raw, end - at, 4);
    raw.push_back(end == whole.size() ? 4 : 3);
    raw.insert(raw.end(), whole.begin() + static_cast<std::ptrdiff_t>(at),
               whole.begin() + static_cast<std::ptrdiff_t>(end));
    fragmentsToSend_.push_back(std::move(raw));
  }
  if (!awaitingAck_) SendNextFragment();
}

void TestCalculator::SendNextFragment() {
  if (fragmentsToSend_.empty()) return;
  outbox_.push_back(std::move(fragmentsToSend_.front()));
  fragmentsToSend_.erase(fragmentsToSend_.begin());
  awaitingAck_ = true;
}

void TestCalculator::QueueRaw(std::uint8_t type, const Bytes& data) {
  outbox_.push_back(fakeusb::RawPacket(type, data));
}

}  // namespace dusbtest
