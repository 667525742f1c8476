// The TI-84 Plus as a USB device: Texas Instruments' vendor id, the products
// that speak this protocol on their own USB port, and where the protocol
// runs (libticables' device list; the TI USB protocol notes).
#pragma once

#include <cstdint>
#include <string_view>

namespace dusb {

inline constexpr std::uint16_t kVendorId = 0x0451;
// The TI-84 Plus and the TI-84 Plus Silver Edition.
inline constexpr std::uint16_t kProductIds[] = {0xE003, 0xE008};
inline constexpr std::uint8_t kConfiguration = 1;
inline constexpr std::uint8_t kInterface = 0;
inline constexpr std::uint8_t kEndpointOut = 2;   // bulk OUT, 02h
inline constexpr std::uint8_t kEndpointIn = 1;    // bulk IN, 81h
inline constexpr std::uint16_t kPacketSize = 64;  // full-speed bulk

// The TI-84 Plus C Silver Edition, TI-84 Plus CE and TI-83 Premium CE show
// the Silver Edition's product id (e008h) too, but have colour screens and
// cannot run its programs. Their USB product names tell them apart: true for
// the name of one of them.
bool IsColourProductName(std::string_view productName);

}  // namespace dusb
