#include "link/open_failure.h"

#include "link/library.h"
#include "link/tables.h"

namespace calclink::detail {
namespace {

bool IsUsb(const Cable& cable) {
  const CableKind* kind = CableKindNamed(cable.kind);
  return kind != nullptr && kind->usbFamily != CABLE_FAMILY_UNKNOWN;
}

SendReport NoPermission(const Cable& cable) {
  if (IsUsb(cable)) return NoCableReport(true);
  return {Outcome::NoPermission,
          "You have no permission to use the " + Describe(cable) +
              ". Add yourself to the dialout group (lp for a parallel cable), log in again, "
              "and try again."};
}

}  // namespace

SendReport OpenFailure(const Cable& cable, int error, bool deviceWithoutAccess) {
  if (deviceWithoutAccess) return NoPermission(cable);
  switch (error) {
    case kUsbOpenFailed:
    case kNoUsbFilesystem:
      return {Outcome::NoCable, "The " + Describe(cable) +
                                    " is not connected. Plug it in, connect the calculator, "
                                    "turn it on, and try again."};
    case kUsbClaimFailed:
      return {Outcome::CableError, "The " + Describe(cable) +
                                       " is in use by another program. Close that program and "
                                       "try again."};
    case kNeedsRoot:
    case kNoTtyAccess:
    case kNoParportAccess:
      return NoPermission(cable);
    case kTtyOpenFailed:
    case kParportOpenFailed:
      return {Outcome::NoCable, "The " + Describe(cable) +
                                    " could not be opened. Check that it is plugged in, and "
                                    "try again."};
    default:
      return {Outcome::CableError,
              "The " + Describe(cable) + " could not be opened: " + LibraryMessage(error)};
  }
}

}  // namespace calclink::detail
