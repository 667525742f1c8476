#include "link/usb_devices.h"

#include <dirent.h>
#include <unistd.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <iterator>
#include <string>
#include <string_view>

namespace calclink::detail {
namespace {

// Texas Instruments' USB vendor ID and the link products the cables package
// gives access to (its udev rules name the same ones).
constexpr std::string_view kTiVendor = "0451";
constexpr std::string_view kTiProducts[] = {"e001", "e003", "e004", "e008", "e012"};

std::string Root() {
  const char* root = std::getenv("QUORVANE_USB_ROOT");
  return root != nullptr ? root : "";
}

std::string ReadLine(const std::string& path) {
  std::ifstream in(path);
  std::string line;
  std::getline(in, line);
  return line;
}

bool IsTiLinkDevice(const std::string& device) {
  if (ReadLine(device + "idVendor") != kTiVendor) return false;
  const std::string product = ReadLine(device + "idProduct");
  return std::find(std::begin(kTiProducts), std::end(kTiProducts), product) !=
         std::end(kTiProducts);
}

std::string NodeOf(const std::string& root, const std::string& device) {
  const int bus = std::atoi(ReadLine(device + "busnum").c_str());
  const int number = std::atoi(ReadLine(device + "devnum").c_str());
  char node[64];
  std::snprintf(node, sizeof node, "/dev/bus/usb/%03d/%03d", bus, number);
  return root + node;
}

}  // namespace

bool TiDeviceWithoutAccess() {
  const std::string root = Root();
  const std::string devices = root + "/sys/bus/usb/devices/";
  DIR* dir = opendir(devices.c_str());
  if (dir == nullptr) return false;
  bool denied = false;
  while (const dirent* entry = readdir(dir)) {
    const std::string device = devices + entry->d_name + "/";
    if (IsTiLinkDevice(device) && access(NodeOf(root, device).c_str(), R_OK | W_OK) != 0)
      denied = true;
  }
  closedir(dir);
  return denied;
}

}  // namespace calclink::detail
