// What the model's messages are made of: hexadecimal figures. For the
// model's own source files.
#pragma once

#include <cstdio>
#include <string>

namespace ti83 {

// The value as `digits` upper-case hexadecimal digits and an "h": "0Bh", "9D95h".
inline std::string Hex(unsigned value, int digits) {
  char text[16];
  std::snprintf(text, sizeof text, "%0*Xh", digits, value);
  return text;
}

}  // namespace ti83
