#include "dusb/virtual_packet.h"

#include <algorithm>

namespace dusb {

std::vector<RawPacket> Fragment(const VirtualPacket& packet, std::size_t maxData) {
  Bytes whole;
  whole.reserve(kVirtualHeaderSize + packet.payload.size());
  AppendBigEndian(whole, packet.payload.size(), 4);
  AppendBigEndian(whole, static_cast<std::uint16_t>(packet.type), 2);
  whole.insert(whole.end(), packet.payload.begin(), packet.payload.end());

  std::vector<RawPacket> fragments;
  for (std::size_t at = 0; at < whole.size(); at += maxData) {
    const std::size_t end = std::min(whole.size(), at + maxData);
    const RawType type = end == whole.size() ? RawType::VirtualDataLast : RawType::VirtualData;
    fragments.push_back({type, Bytes(whole.begin() + static_cast<std::ptrdiff_t>(at),
                                     whole.begin() + static_cast<std::ptrdiff_t>(end))});
  }
  return fragments;
}

bool NeedsEmptyTransfer(std::size_t payloadSize, std::size_t maxData) {
  const std::size_t firstRoom = maxData - kVirtualHeaderSize;
  return payloadSize > firstRoom && payloadSize % maxData == firstRoom;
}

VirtualAssembler::State VirtualAssembler::Add(const RawPacket& fragment) {
  const bool last = fragment.type == RawType::VirtualDataLast;
  if (!last && fragment.type != RawType::VirtualData) return State::Garbled;
  const bool first = bytes_.empty();
  bytes_.insert(bytes_.end(), fragment.data.begin(), fragment.data.end());
  if (first) {
    if (bytes_.size() < kVirtualHeaderSize) return State::Garbled;
    declaredSize_ = ReadBigEndian(bytes_.data(), 4);
  }
  const std::uint64_t payloadSoFar = bytes_.size() - kVirtualHeaderSize;
  if (payloadSoFar > declaredSize_ || (last && payloadSoFar != declaredSize_))
    return State::Garbled;
  return last ? State::Complete : State::Incomplete;
}

VirtualPacket VirtualAssembler::Take() {
  VirtualPacket packet{static_cast<VirtualType>(ReadBigEndian(bytes_.data() + 4, 2)),
                       Bytes(bytes_.begin() + kVirtualHeaderSize, bytes_.end())};
  bytes_.clear();
  declaredSize_ = 0;
  return packet;
}

}  // namespace dusb
