// What to tell when a cable could not be opened. Internal to link/.
#pragma once

#include "link/send.h"

namespace calclink::detail {

// libticables' numbers for the ways an open fails (its list of errors; its
// public header names only the timeouts).
enum OpenError : int {
  kUsbOpenFailed = 37,   // no such USB device, or it could not be opened
  kUsbClaimFailed = 38,  // another program holds the device
  kNeedsRoot = 42,
  kNoTtyAccess = 43,
  kNoParportAccess = 44,
  kNoUsbFilesystem = 45,  // no USB device nodes on this machine at all
  kTtyOpenFailed = 46,
  kParportOpenFailed = 48,
};

// The report for a failed open of cable with the library's error number;
// deviceWithoutAccess tells whether a TI device is attached that this user
// may not open.
SendReport OpenFailure(const Cable& cable, int error, bool deviceWithoutAccess);

}  // namespace calclink::detail
