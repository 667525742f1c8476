// The packets of the classic link protocol of the TI-83 family (TI-83 Link
// Guide, TI-83+ Link Protocol Guide v1.1, "Packet formats"): a machine ID, a
// command ID, a 2-byte length, and for the commands that carry data, the
// data and the 16-bit sum of its bytes. Every number is little-endian.
#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>

#include "calcfile/calculator.h"
#include "sending/action.h"

namespace classic {

using sending::Bytes;

// Command IDs.
enum class Command : std::uint8_t {
  Cts = 0x09,   // clear to send
  Data = 0x15,  // the variable's data
  Skip = 0x36,  // skip or exit, with a rejection code
  Ack = 0x56,   // acknowledged
  Err = 0x5A,   // checksum error: send the packet again
  Eot = 0x92,   // end of transmission
  Rts = 0xC9,   // request to send, silently: the variable header
};

// Rejection codes of SKIP/EXIT.
inline constexpr std::uint8_t kExitCode = 0x01, kSkipCode = 0x02, kOutOfMemoryCode = 0x03;

// The machine IDs of one calculator's link: the computer's packets to it,
// and its own packets.
struct MachineIds {
  std::uint8_t computer;
  std::uint8_t calculator;
};
// TI-83: 03h and 83h; the TI-83 Plus family: 23h and 73h.
MachineIds MachineIdsOf(const calcfile::Calculator& calculator);

struct Packet {
  std::uint8_t machineId = 0;
  Command command = Command::Ack;
  Bytes data;
};

// Whether packets of this command carry data and a checksum; the length
// field of the others is not a length.
bool CarriesData(Command command);

// The packet as it goes on the cable. A packet without data carries the
// length given (libticalcs's senders put 0 there).
Bytes Encode(std::uint8_t machineId, Command command, const Bytes& data = {});
Bytes EncodeBare(std::uint8_t machineId, Command command, std::uint16_t lengthField);

std::uint16_t Checksum(const Bytes& data);

// Collects the calculator's bytes, however they are cut into reads, into
// packets; a data packet whose checksum is wrong marks the stream garbled.
class PacketReader {
 public:
  void Feed(const std::uint8_t* bytes, std::size_t size);
  std::optional<Packet> Next();
  bool garbled() const { return garbled_; }

 private:
  Bytes pending_;
  bool garbled_ = false;
};

}  // namespace classic
