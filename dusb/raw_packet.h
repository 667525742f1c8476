// Raw packets, the TI-84 Plus's unit on the USB wire: a 4-byte big-endian
// length of the data, a 1-byte type, then the data.
#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>
#include <vector>

namespace dusb {

using Bytes = std::vector<std::uint8_t>;

inline constexpr std::size_t kRawHeaderSize = 5;

enum class RawType : std::uint8_t {
  BufferSizeRequest = 1,     // data: the 4-byte size asked for
  BufferSizeAllocation = 2,  // data: the 4-byte size granted
  VirtualData = 3,           // a fragment of a virtual packet, more to follow
  VirtualDataLast = 4,       // its last (or only) fragment
  Acknowledge = 5,           // a fragment arrived; data: E0 00
};

struct RawPacket {
  RawType type;
  Bytes data;
};

// The size the computer asks for; the TI-84 Plus grants 250.
inline constexpr std::uint32_t kRequestedBufferSize = 1024;
// The data of an acknowledgement.
inline constexpr std::uint8_t kAcknowledgeData[2] = {0xE0, 0x00};

Bytes EncodeRaw(const RawPacket& packet);
RawPacket BufferSizePacket(RawType type, std::uint32_t size);
RawPacket AcknowledgePacket();

// Big-endian numbers, as the protocol writes them.
void AppendBigEndian(Bytes& out, std::uint64_t value, int byteCount);
std::uint64_t ReadBigEndian(const std::uint8_t* bytes, int byteCount);

// Cuts the bytes that arrive, in pieces of any size, into raw packets.
class RawReader {
 public:
  // Packets longer than maxData bytes of data are refused as garbled.
  explicit RawReader(std::size_t maxData) : maxData_(maxData) {}
  void SetMaxData(std::size_t maxData) { maxData_ = maxData; }
  void Feed(const std::uint8_t* bytes, std::size_t size);
  // The next whole packet, if one has arrived.
  std::optional<RawPacket> Next();
  // The bytes cannot be raw packets: a length or type out of range.
  bool garbled() const { return garbled_; }

 private:
  Bytes pending_;
  std::size_t maxData_;
  bool garbled_ = false;
};

}  // namespace dusb
