// The SilverLink ("TI-GRAPH LINK USB") as a USB device: it carries the
// classic link protocol's bytes unchanged in bulk transfers, to whatever
// calculator is on its round plug (libticables' USB cable list; the Linux
// "tiglusb" driver's notes). A read returns what the cable has, one packet
// at most, and a cable used before may hold stale bytes when it is opened.
#pragma once

#include <cstdint>

namespace classic {

inline constexpr std::uint16_t kSilverLinkVendorId = 0x0451;
inline constexpr std::uint16_t kSilverLinkProductId = 0xE001;
inline constexpr std::uint8_t kSilverLinkConfiguration = 1;
inline constexpr std::uint8_t kSilverLinkInterface = 0;
inline constexpr std::uint8_t kSilverLinkEndpointOut = 2;  // bulk OUT, 02h
inline constexpr std::uint8_t kSilverLinkEndpointIn = 1;   // bulk IN, 81h
inline constexpr std::uint16_t kSilverLinkPacketSize = 32;

}  // namespace classic
