/*
 * Builds link packets and takes them apart again. The encoders and the reader share one byte order
 * and one checksum, and the command alone tells the reader whether data follows the four-byte
 * head. Received bytes collect in a buffer until a whole packet is there, so the caller feeds
 * bytes and then asks for packets until none comes.
 */
#include "classic/packet.h"

#include <algorithm>
#include <iterator>

namespace classic {
namespace {

constexpr std::size_t kHeadSize = 4, kChecksumSize = 2;

std::uint16_t LittleEndian(const std::uint8_t* bytes) {
  return static_cast<std::uint16_t>(bytes[0] | bytes[1] << 8);
}

void AppendLittleEndian(Bytes& out, std::uint16_t value) {
  out.push_back(static_cast<std::uint8_t>(value));
  out.push_back(static_cast<std::uint8_t>(value >> 8));
}

}  // namespace

MachineIds MachineIdsOf(const calcfile::Calculator& calculator) {
  // The TI-83 Plus family's variable header is the longer one: its files and
  // its link share the version and flag bytes.
  if (calculator.entryHeaderLength == 13) return {0x23, 0x73};
  return {0x03, 0x83};
}

bool CarriesData(Command command) {
  // The commands without data: CTS, ACK, ERR and EOT, and the check for
  // ready (68h), screenshot (6Dh), version (2Dh) and key (87h) requests.
  constexpr std::uint8_t kBare[] = {0x09, 0x2D, 0x56, 0x5A, 0x68, 0x6D, 0x87, 0x92};
  // A command not listed counts as carrying data, so its length field is trusted as a length.
  return std::find(std::begin(kBare), std::end(kBare), static_cast<std::uint8_t>(command)) ==
         std::end(kBare);
}

std::uint16_t Checksum(const Bytes& data) {
  unsigned sum = 0;
  for (const std::uint8_t b : data) sum += b;
  // Only the low 16 bits are kept: 300 bytes of FFh sum to 76500, which becomes 2AD4h.
  return static_cast<std::uint16_t>(sum);
}

Bytes Encode(std::uint8_t machineId, Command command, const Bytes& data) {
  Bytes out{machineId, static_cast<std::uint8_t>(command)};
  // The field holds 16 bits, so data may be at most 65535 bytes.
  AppendLittleEndian(out, static_cast<std::uint16_t>(data.size()));
  out.insert(out.end(), data.begin(), data.end());
  AppendLittleEndian(out, Checksum(data));
  return out;
}

Bytes EncodeBare(std::uint8_t machineId, Command command, std::uint16_t lengthField) {
  Bytes out{machineId, static_cast<std::uint8_t>(command)};
  AppendLittleEndian(out, lengthField);
  return out;
}

void PacketReader::Feed(const std::uint8_t* bytes, std::size_t size) {
  if (bytes != nullptr) pending_.insert(pending_.end(), bytes, bytes + size);
}

std::optional<Packet> PacketReader::Next() {
  // Nothing here clears the garbled mark, so no packet follows it; garbled() tells that case from
  // a wait for more bytes.
  if (garbled_ || pending_.size() < kHeadSize) return std::nullopt;
  Packet packet;
  packet.machineId = pending_[0];
  packet.command = static_cast<Command>(pending_[1]);
  std::size_t size = kHeadSize;
  if (CarriesData(packet.command)) {
    const std::size_t length = LittleEndian(&pending_[2]);
    size += length + kChecksumSize;
    // An incomplete packet stays buffered whole and is parsed again from its head on the next
    // call.
    if (pending_.size() < size) return std::nullopt;
    packet.data.assign(pending_.begin() + kHeadSize,
                       pending_.begin() + static_cast<std::ptrdiff_t>(kHeadSize + length));
    if (LittleEndian(&pending_[kHeadSize + length]) != Checksum(packet.data)) {
      garbled_ = true;
      return std::nullopt;
    }
  }
  // Only this packet's bytes go; those of later packets stay for the next call.
  pending_.erase(pending_.begin(), pending_.begin() + static_cast<std::ptrdiff_t>(size));
  return packet;
}

}  // namespace classic
