#include "dusb/commands.h"

namespace dusb {
namespace {

void AppendAttribute(Bytes& out, std::uint16_t id, const Bytes& value) {
  AppendBigEndian(out, id, 2);
  AppendBigEndian(out, value.size(), 2);
  out.insert(out.end(), value.begin(), value.end());
}

}  // namespace

VirtualPacket PingPacket() {
  // Mode 3 (normal), 1, 0, 0, and a 2000 ms timeout, five 16-bit numbers.
  return {VirtualType::Ping, {0x00, 0x03, 0x00, 0x01, 0x00, 0x00, 0x00, 0x00, 0x07, 0xD0}};
}

VirtualPacket FreeRamRequestPacket() {
  VirtualPacket packet{VirtualType::ParameterRequest, {}};
  AppendBigEndian(packet.payload, 1, 2);  // one parameter
  AppendBigEndian(packet.payload, kFreeRamParameter, 2);
  return packet;
}

std::optional<std::uint64_t> FreeRamOfAnswer(const Bytes& payload) {
  // A count, then for each parameter its id, a status byte (0 known) and,
  // when known, a 2-byte size and the value.
  std::size_t at = 2;
  const std::size_t count = payload.size() >= 2 ? ReadBigEndian(payload.data(), 2) : 0;
  for (std::size_t i = 0; i < count && at + 3 <= payload.size(); ++i) {
    const std::uint16_t id = static_cast<std::uint16_t>(ReadBigEndian(&payload[at], 2));
    const bool known = payload[at + 2] == 0;
    at += 3;
    if (!known) continue;
    if (at + 2 > payload.size()) return std::nullopt;
    const std::size_t size = ReadBigEndian(&payload[at], 2);
    at += 2;
    if (at + size > payload.size()) return std::nullopt;
    if (id == kFreeRamParameter && size >= 1 && size <= 8)
      return ReadBigEndian(&payload[at], static_cast<int>(size));
    at += size;
  }
  return std::nullopt;
}

VirtualPacket RequestToSendPacket(const VariableHeader& header) {
  VirtualPacket packet{VirtualType::RequestToSend, {}};
  Bytes& out = packet.payload;
  out.push_back(0);  // no folder name
  out.push_back(static_cast<std::uint8_t>(header.name.size()));
  for (const char c : header.name) out.push_back(static_cast<std::uint8_t>(c));
  out.push_back(0);
  AppendBigEndian(out, header.size, 4);
  out.push_back(0x01);         // mode
  AppendBigEndian(out, 3, 2);  // attributes
  AppendAttribute(out, kTypeAttribute, {0xF0, 0x07, 0x00, header.type});
  AppendAttribute(out, kArchivedAttribute, {header.archived ? std::uint8_t{1} : std::uint8_t{0}});
  AppendAttribute(out, kVersionAttribute, {0x00, 0x00, 0x00, 0x00});
  return packet;
}

VirtualPacket ContentsPacket(const Bytes& contents) {
  return {VirtualType::VariableContents, contents};
}

VirtualPacket EndOfTransmissionPacket() {
  return {VirtualType::EndOfTransmission, {}};
}

std::optional<std::uint16_t> ErrorCodeOf(const Bytes& payload) {
  if (payload.size() < 2) return std::nullopt;
  return static_cast<std::uint16_t>(ReadBigEndian(payload.data(), 2));
}

std::optional<std::uint32_t> DelayOf(const Bytes& payload) {
  if (payload.size() < 4) return std::nullopt;
  return static_cast<std::uint32_t>(ReadBigEndian(payload.data(), 4));
}

}  // namespace dusb
