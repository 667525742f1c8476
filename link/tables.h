// The facts the send path keeps about cables and calculators: which cable
// kinds there are and which protocol each speaks, and which USB devices are
// each calculator of calcfile's table. Internal to link/.
#pragma once

#include <algorithm>
#include <iterator>
#include <string_view>

#include "calcfile/calculator.h"
#include "link/library.h"

namespace calclink::detail {

// The two protocols: the classic link protocol of the TI-83 family (over a
// SilverLink, serial or parallel cable), and TI's USB protocol of a TI-84
// Plus on its own USB port (dusb/).
enum class Protocol { Classic, DirectUsb };

struct CableKind {
  std::string_view name;  // on the command line
  CableModel model;
  Protocol protocol;
  std::string_view people;  // in messages
  // Whether the cable's check for arriving bytes can be trusted, so that a
  // wait for the calculator is measured here in wall-clock time. Elsewhere
  // the cable's own timeout measures it (libusb's, in wall-clock time).
  bool waitsByCheck;
  // A USB device that a FindCables lists as this kind.
  CableFamily usbFamily;
};

inline constexpr CableKind kCableKinds[] = {
    {"silverlink", CABLE_SLV, Protocol::Classic, "SilverLink USB cable", false, CABLE_FAMILY_DBUS},
    {"directlink", CABLE_USB, Protocol::DirectUsb, "USB cable (DirectLink)", false,
     CABLE_FAMILY_USB_TI8X},
    {"blacklink", CABLE_BLK, Protocol::Classic, "serial BlackLink cable", false,
     CABLE_FAMILY_UNKNOWN},
    {"graylink", CABLE_GRY, Protocol::Classic, "serial GrayLink cable", false,
     CABLE_FAMILY_UNKNOWN},
    {"parallel", CABLE_PAR, Protocol::Classic, "parallel link cable", false, CABLE_FAMILY_UNKNOWN},
    {"tie", CABLE_TIE, Protocol::Classic, "virtual link cable", true, CABLE_FAMILY_UNKNOWN},
    {"tie-usb", CABLE_TIE, Protocol::DirectUsb, "virtual USB link cable", true,
     CABLE_FAMILY_UNKNOWN},
};

// The USB devices, as libticables tells them, that are a calculator with a
// USB port of its own.
struct LinkModel {
  const calcfile::Calculator* calculator;
  CableVariant usbDevices[2];
};

inline constexpr LinkModel kLinkModels[] = {
    {&calcfile::kTi83, {}},
    // The TI-84 Plus and its Silver Edition take the TI-83 Plus's programs.
    {&calcfile::kTi83Plus, {CABLE_VARIANT_TI84P, CABLE_VARIANT_TI84PSE}},
};
static_assert(std::size(kLinkModels) == calcfile::kCalculatorCount,
              "every calculator has its link model");

// The USB devices, as libticables tells them by their product names, that
// are colour calculators: their product id (e008h) is the TI-84 Plus Silver
// Edition's, but they cannot run its programs.
inline constexpr CableVariant kColourDevices[] = {CABLE_VARIANT_TI84PCSE, CABLE_VARIANT_TI84PCE,
                                                  CABLE_VARIANT_TI83PCE};

const CableKind* CableKindNamed(std::string_view name);
const LinkModel& LinkModelOf(const calcfile::Calculator& calculator);
// The calculator on a cable of this protocol when only one can be there (a
// TI-84 Plus on its own USB port), else null.
const calcfile::Calculator* CalculatorOnlyOn(Protocol protocol);
// The calculator that a USB device of this variant is, or null (a TI-84
// Plus CE takes other programs).
const calcfile::Calculator* CalculatorOfDevice(CableVariant variant);

}  // namespace calclink::detail
