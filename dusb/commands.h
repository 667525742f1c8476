// The payloads of the virtual packets a computer sends to put one variable
// on a TI-84 Plus, and of the calculator's answers it reads.
#pragma once

#include <cstdint>
#include <optional>
#include <string>

#include "dusb/virtual_packet.h"

namespace dusb {

// The ping that starts a session, setting the normal mode.
VirtualPacket PingPacket();

// The parameter the computer asks for before it sends: the free RAM.
inline constexpr std::uint16_t kFreeRamParameter = 0x000E;
VirtualPacket FreeRamRequestPacket();
// The free RAM in a parameter answer, if the calculator knew it.
std::optional<std::uint64_t> FreeRamOfAnswer(const Bytes& payload);

// What the request to send tells about the variable.
struct VariableHeader {
  std::string name;  // without folder: the TI-84 Plus has none
  std::uint8_t type;
  std::uint32_t size;  // the bytes of the variable's contents
  bool archived = false;
};
// Attribute ids of the request to send.
inline constexpr std::uint16_t kTypeAttribute = 0x0002;
inline constexpr std::uint16_t kArchivedAttribute = 0x0003;
inline constexpr std::uint16_t kVersionAttribute = 0x0008;
VirtualPacket RequestToSendPacket(const VariableHeader& header);

VirtualPacket ContentsPacket(const Bytes& contents);
VirtualPacket EndOfTransmissionPacket();

// The calculator's error code (EE00) and delay in microseconds (BB00);
// nothing when the payload is too short.
std::optional<std::uint16_t> ErrorCodeOf(const Bytes& payload);
std::optional<std::uint32_t> DelayOf(const Bytes& payload);
// The error code a calculator gives when its memory is full.
inline constexpr std::uint16_t kErrorOutOfMemory = 0x000C;

}  // namespace dusb
