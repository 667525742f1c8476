#include "dusb/raw_packet.h"

namespace dusb {

void AppendBigEndian(Bytes& out, std::uint64_t value, int byteCount) {
  for (int shift = 8 * (byteCount - 1); shift >= 0; shift -= 8)
    out.push_back(static_cast<std::uint8_t>(value >> shift));
}

std::uint64_t ReadBigEndian(const std::uint8_t* bytes, int byteCount) {
  std::uint64_t value = 0;
  for (int i = 0; i < byteCount; ++i) value = value << 8 | bytes[i];
  return value;
}

Bytes EncodeRaw(const RawPacket& packet) {
  Bytes out;
  out.reserve(kRawHeaderSize + packet.data.size());
  AppendBigEndian(out, packet.data.size(), 4);
  out.push_back(static_cast<std::uint8_t>(packet.type));
  out.insert(out.end(), packet.data.begin(), packet.data.end());
  return out;
}

RawPacket BufferSizePacket(RawType type, std::uint32_t size) {
  RawPacket packet{type, {}};
  AppendBigEndian(packet.data, size, 4);
  return packet;
}

RawPacket AcknowledgePacket() {
  return {RawType::Acknowledge, Bytes(std::begin(kAcknowledgeData), std::end(kAcknowledgeData))};
}

void RawReader::Feed(const std::uint8_t* bytes, std::size_t size) {
  pending_.insert(pending_.end(), bytes, bytes + size);
}

std::optional<RawPacket> RawReader::Next() {
  if (garbled_ || pending_.size() < kRawHeaderSize) return std::nullopt;
  const std::uint64_t length = ReadBigEndian(pending_.data(), 4);
  const std::uint8_t type = pending_[4];
  if (length > maxData_ || type < 1 || type > 5) {
    garbled_ = true;
    return std::nullopt;
  }
  const std::size_t whole = kRawHeaderSize + static_cast<std::size_t>(length);
  if (pending_.size() < whole) return std::nullopt;
  RawPacket packet{static_cast<RawType>(type),
                   Bytes(pending_.begin() + kRawHeaderSize, pending_.begin() + whole)};
  pending_.erase(pending_.begin(), pending_.begin() + static_cast<std::ptrdiff_t>(whole));
  return packet;
}

}  // namespace dusb
