// The TI link devices on this machine's USB bus, as the kernel lists them in
// sysfs, and whether this user may open their device nodes. Internal to
// link/.
#pragma once

namespace calclink::detail {

// Whether a TI link device is attached that this user may not open: its
// node under /dev/bus/usb, found by its bus and device numbers in sysfs. The
// environment variable QUORVANE_USB_ROOT, when set, names a folder that
// stands for / in both paths (for tests).
bool TiDeviceWithoutAccess();

}  // namespace calclink::detail
