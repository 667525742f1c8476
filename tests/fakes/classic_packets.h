// What the tests' fake TI-83 and TI-83 Plus calculators share of the classic
// link protocol, from TI's link guides (TI-83 Link Guide, TI-83+ Link
// Protocol Guide v1.1, "Packet formats"), apart from classic/: the command
// IDs, the machine IDs, how long a packet is, its checksum, and the packets
// a calculator answers with. Every packet is a machine ID, a command, a
// 2-byte length and, for the commands that carry data, the data and the
// 16-bit sum of its bytes, all little-endian. Used by the fake on the
// virtual cable (tests/link/fake_classic.cpp) and by the one in the classic
// tests' process (tests/classic/test_calculator.cpp). The senders are
// checked against these, so none of it comes from the code under test.
#pragma once

#include <cstddef>
#include <cstdint>
#include <vector>

namespace fakeclassic {

using Bytes = std::vector<std::uint8_t>;

// Command IDs: clear to send, variable header (with data), the variable's
// data, skip or exit, acknowledged, checksum error, end of transmission,
// request to send silently.
inline constexpr std::uint8_t kCts = 0x09, kVar = 0x06, kData = 0x15, kSkip = 0x36, kAck = 0x56,
                              kErr = 0x5A, kEot = 0x92, kRts = 0xC9;
// Rejection codes of SKIP/EXIT.
inline constexpr std::uint8_t kExitCode = 0x01, kSkipCode = 0x02, kOutOfMemoryCode = 0x03;
// A packet's head: machine ID, command, length; a data packet's sum after it.
inline constexpr std::size_t kHeadSize = 4, kSumSize = 2;

// The machine ID of the computer's packets to the calculator, and of the
// calculator's own: 03h and 83h for a TI-83, 23h and 73h for a TI-83 Plus.
inline std::uint8_t ComputerId(bool plus) {
  return plus ? 0x23 : 0x03;
}
inline std::uint8_t CalculatorId(bool plus) {
  return plus ? 0x73 : 0x83;
}

// Whether packets of this command carry data and a sum; the length field of
// the others is not a length.
inline bool HasData(std::uint8_t command) {
  return command == kVar || command == kData || command == kSkip || command == kRts;
}

inline std::uint16_t Sum(const Bytes& bytes) {
  unsigned sum = 0;
  for (std::uint8_t b : bytes) sum += b;
  return static_cast<std::uint16_t>(sum);
}

inline std::uint16_t LittleEndian(const std::uint8_t* bytes) {
  return static_cast<std::uint16_t>(bytes[0] | bytes[1] << 8);
}

// How many bytes of data follow this head (0 for a command without data).
inline std::size_t DataLength(const std::uint8_t* head) {
  return HasData(head[1]) ? LittleEndian(head + 2) : 0;
}

// The whole packet's size, head, data and sum, from its head.
inline std::size_t PacketSize(const std::uint8_t* head) {
  return HasData(head[1]) ? kHeadSize + DataLength(head) + kSumSize : kHeadSize;
}

// Whether the sum that follows the data is the data's.
inline bool SumMatches(const Bytes& data, const std::uint8_t* sum) {
  return LittleEndian(sum) == Sum(data);
}

inline void PutLittleEndian(Bytes& out, std::uint16_t value) {
  out.push_back(static_cast<std::uint8_t>(value));
  out.push_back(static_cast<std::uint8_t>(value >> 8));
}

// A calculator's packet as it goes on the cable: its machine ID, the
// command, the data's length (0 without data), the data and its sum.
inline Bytes CalculatorPacket(bool plus, std::uint8_t command, const Bytes& data = {}) {
  Bytes out;
  out.reserve(kHeadSize + data.size() + kSumSize);
  out.push_back(CalculatorId(plus));
  out.push_back(command);
  PutLittleEndian(out, static_cast<std::uint16_t>(data.size()));
  if (data.empty()) return out;
  for (std::uint8_t b : data) out.push_back(b);
  PutLittleEndian(out, Sum(data));
  return out;
}

}  // namespace fakeclassic
