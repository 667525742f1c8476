// What the tests' fake TI-84 Plus calculators share of TI's USB protocol,
// from the public notes (B. Moody's "DirectUSB.txt", R. Liévin's
// "direct-usb-protocol.txt"), apart from dusb/: big-endian numbers, the raw
// packet types, the acknowledgement's data and the ping's normal mode. Used
// by the fake on the virtual cable (tests/link/fake_usb.cpp) and by the one
// in the dusb tests' process (tests/dusb/test_calculator.cpp).
#pragma once

#include <cstddef>
#include <cstdint>
#include <vector>

namespace fakeusb {

using Bytes = std::vector<std::uint8_t>;

// Raw packet types: buffer size request and allocation, a virtual packet's
// part with more to follow, its last part, and the acknowledgement of a part.
inline constexpr std::uint8_t kBufferRequest = 1, kBufferGrant = 2, kMorePart = 3, kLastPart = 4,
                              kPartAck = 5;
// The data of a part's acknowledgement.
inline const Bytes kAckData = {0xE0, 0x00};
// The ping that starts a session: mode 3 (normal), then 1, 0, 0, 07D0h.
inline const Bytes kNormalMode = {0x00, 0x03, 0x00, 0x01, 0x00, 0x00, 0x00, 0x00, 0x07, 0xD0};

inline std::uint64_t BigEndian(const std::uint8_t* bytes, int count) {
  std::uint64_t value = 0;
  for (int i = 0; i < count; ++i) value = value << 8 | bytes[i];
  return value;
}

inline void PutBigEndian(Bytes& out, std::uint64_t value, int count) {
  for (int i = count - 1; i >= 0; --i) out.push_back(static_cast<std::uint8_t>(value >> (8 * i)));
}

// A raw packet as it goes on the cable: its data's length, its type, its data.
inline Bytes RawPacket(std::uint8_t type, const Bytes& data) {
  Bytes out;
  PutBigEndian(out, data.size(), 4);
  out.push_back(type);
  out.insert(out.end(), data.begin(), data.end());
  return out;
}

}  // namespace fakeusb
