#include "dusb/device.h"

namespace dusb {

bool IsColourProductName(std::string_view productName) {
  // "TI-84 Plus C Silver Edition", "TI-84 Plus CE", "TI-83 Premium CE": the
  // monochrome ones are "TI-84 Plus" and "TI-84 Plus Silver Edition".
  for (const std::string_view mark : {"Plus C ", "Plus CE", "Premium", " CE"})
    if (productName.find(mark) != std::string_view::npos) return true;
  return productName.size() >= 2 && productName.substr(productName.size() - 2) == " C";
}

}  // namespace dusb
