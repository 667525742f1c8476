#include "link/open_failure.h"

#include "link/library.h"
#include "link/tables.h"

namespace calclink::detail {
namespace {

bool IsUsb(const Cable& cable) {
  const CableKind* kind = CableKindNamed(cable.kind);
  return kind != nullptr && kind->usbFamily != CABLE_FAMILY_UNKNOWN;
}

SendReport Said(sending::MessageId id, const Cable& cable) {
  return ReportOf({id, {{"cable", Describe(cable)}}});
}

SendReport NoPermission(const Cable& cable) {
  if (IsUsb(cable)) return NoCableReport(true);
  return Said(sending::MessageId::NoPermissionCable, cable);
}

}  // namespace

SendReport OpenFailure(const Cable& cable, int error, bool deviceWithoutAccess) {
  if (deviceWithoutAccess) return NoPermission(cable);
  switch (error) {
    case kUsbOpenFailed:
    case kNoUsbFilesystem:
      return Said(sending::MessageId::NotConnected, cable);
    case kUsbClaimFailed:
      return Said(sending::MessageId::InUse, cable);
    case kNeedsRoot:
    case kNoTtyAccess:
    case kNoParportAccess:
      return NoPermission(cable);
    case kTtyOpenFailed:
    case kParportOpenFailed:
      return Said(sending::MessageId::CouldNotOpen, cable);
    default:
      return ReportOf({sending::MessageId::CouldNotOpenBecause,
                       {{"cable", Describe(cable)}, {"reason", LibraryMessage(error)}}});
  }
}

}  // namespace calclink::detail
