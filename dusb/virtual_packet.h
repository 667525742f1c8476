// Virtual packets, the protocol's messages: a 6-byte header (4-byte
// big-endian payload size, 2-byte big-endian type) and the payload, cut into
// raw packets of at most the negotiated size. The header travels in the
// first fragment only.
#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>
#include <vector>

#include "dusb/raw_packet.h"

namespace dusb {

inline constexpr std::size_t kVirtualHeaderSize = 6;

enum class VirtualType : std::uint16_t {
  Ping = 0x0001,  // sets the calculator's mode
  ParameterRequest = 0x0007,
  ParameterData = 0x0008,
  RequestToSend = 0x000B,
  VariableContents = 0x000D,
  ModeSet = 0x0012,  // the answer to a ping
  DataAcknowledge = 0xAA00,
  Delay = 0xBB00,  // wait the microseconds it carries, then read on
  EndOfTransmission = 0xDD00,
  Error = 0xEE00,  // a 2-byte error code
};

struct VirtualPacket {
  VirtualType type;
  Bytes payload;
};

// The raw packets that carry the virtual packet, each with at most maxData
// data bytes; all but the last are of type VirtualData.
std::vector<RawPacket> Fragment(const VirtualPacket& packet, std::size_t maxData);

// A TI-84 Plus quirk: when the last fragment of a virtual packet longer than
// one fragment is full (payload size mod 250 = 244 with 250-byte fragments),
// it waits for one more, empty, bulk transfer before it acknowledges.
bool NeedsEmptyTransfer(std::size_t payloadSize, std::size_t maxData);

// Joins the fragments of one virtual packet as they arrive.
class VirtualAssembler {
 public:
  enum class State { Incomplete, Complete, Garbled };
  // Takes a fragment (type VirtualData or VirtualDataLast).
  State Add(const RawPacket& fragment);
  // The packet, once Add has returned Complete; the assembler starts afresh.
  VirtualPacket Take();

 private:
  Bytes bytes_;  // the header and the payload so far
  std::uint64_t declaredSize_ = 0;
};

}  // namespace dusb
