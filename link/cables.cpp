// The cables: their names, the ones attached to this machine, and whether
// this user may open them.
#include <dirent.h>
#include <unistd.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <fstream>

#include "link/library.h"
#include "link/send.h"
#include "link/tables.h"
#include "link/usb_devices.h"

namespace calclink {
namespace detail {

const CableKind* CableKindNamed(std::string_view name) {
  for (const CableKind& k : kCableKinds)
    if (k.name == name) return &k;
  return nullptr;
}

const LinkModel& LinkModelOf(const calcfile::Calculator& calculator) {
  for (const LinkModel& m : kLinkModels)
    if (m.calculator == &calculator) return m;
  return kLinkModels[0];
}

const calcfile::Calculator* CalculatorOnlyOn(Protocol protocol) {
  if (protocol != Protocol::DirectUsb) return nullptr;
  for (const LinkModel& m : kLinkModels)
    if (m.calculator->ownUsbPort) return m.calculator;
  return nullptr;
}

const calcfile::Calculator* CalculatorOfDevice(CableVariant variant) {
  for (const LinkModel& m : kLinkModels)
    for (CableVariant v : m.usbDevices)
      if (v == variant && v != CABLE_VARIANT_UNKNOWN) return m.calculator;
  return nullptr;
}

}  // namespace detail

using namespace detail;

calcfile::Result<Cable> ParseCable(std::string_view text) {
  const std::size_t colon = text.find(':');
  const std::string_view name = text.substr(0, colon);
  const CableKind* kind = CableKindNamed(name);
  if (kind == nullptr)
    return calcfile::Fail("unknown cable '" + std::string(name) + "' (" + CableKindNames() + ")");
  int port = 1;
  if (colon != std::string_view::npos) {
    const std::string_view number = text.substr(colon + 1);
    if (number.size() != 1 || number[0] < '1' || number[0] > '4')
      return calcfile::Fail("the cable's port must be 1 to 4: '" + std::string(text) + "'");
    port = number[0] - '0';
  }
  return Cable{std::string(kind->name), port, CalculatorOnlyOn(kind->protocol)};
}

std::string Describe(const Cable& cable) {
  const CableKind* kind = CableKindNamed(cable.kind);
  return std::string(kind != nullptr ? kind->people : cable.kind) + " (port " +
         std::to_string(cable.port) + ")";
}

std::string CableKindNames() {
  std::string names;
  for (std::size_t i = 0; i < std::size(kCableKinds); ++i) {
    if (i > 0) names += i + 1 == std::size(kCableKinds) ? " or " : ", ";
    names += kCableKinds[i].name;
  }
  return names;
}

std::vector<Cable> FindCables(bool& permissionDenied) {
  InitLibraries();
  std::vector<Cable> cables;
  CableDeviceInfo* devices = nullptr;
  int count = 0;
  if (ticables_get_usb_device_info(&devices, &count) == 0 && devices != nullptr) {
    for (int i = 0; i < count && i < 4; ++i)
      for (const CableKind& kind : kCableKinds) {
        if (kind.usbFamily == CABLE_FAMILY_UNKNOWN || devices[i].family != kind.usbFamily) continue;
        // A calculator on its own USB port is listed only when it takes
        // our programs.
        const calcfile::Calculator* calculator = CalculatorOfDevice(devices[i].variant);
        const bool colour = std::find(std::begin(kColourDevices), std::end(kColourDevices),
                                      devices[i].variant) != std::end(kColourDevices);
        if (kind.protocol == Protocol::Classic || calculator != nullptr || colour)
          cables.push_back({std::string(kind.name), i + 1, calculator, colour});
      }
  }
  if (devices != nullptr) ticables_free_usb_device_info(devices);
  permissionDenied = TiDeviceWithoutAccess();
  return cables;
}

std::optional<SendReport> CableRefusal(const Cable& cable) {
  if (cable.colourScreen) return ReportOf({sending::MessageId::ColourCalculator, {}});
  return std::nullopt;
}

SendReport NoCableReport(bool permissionDenied) {
  return ReportOf(
      {permissionDenied ? sending::MessageId::NoPermissionUsb : sending::MessageId::NoCable, {}});
}

}  // namespace calclink
