// Grey levels to four random bit planes, and bytes to hexadecimal text.
#include <cstdint>

#include "calcfile/calcfile.h"

namespace calcfile {

namespace {

int DrawPlane(PlaneRandom& random) {
  return static_cast<int>(random() % 4);
}

}  // namespace

void BuildPlanes(const LevelGrid& levels, PlaneRandom& random, PlaneSet& planes) {
  const std::uint8_t* cells = &levels[0][0];
  for (int i = 0; i < kPlaneBytes; ++i) {
    std::uint8_t b[kPlaneCount] = {0, 0, 0, 0};
    std::uint8_t mask = 0x80;
    for (int j = 0; j < 8; ++j, mask >>= 1) {
      switch (cells[8 * i + j]) {
        case 4:
          for (auto& v : b) v |= mask;
          break;
        case 3: {
          for (auto& v : b) v |= mask;
          b[DrawPlane(random)] &= static_cast<std::uint8_t>(~mask);
          break;
        }
        case 2: {
          const int a = DrawPlane(random);
          b[a] |= mask;
          int c = DrawPlane(random);
          while (c == a) c = DrawPlane(random);
          b[c] |= mask;
          break;
        }
        case 1:
          b[DrawPlane(random)] |= mask;
          break;
        default:
          break;
      }
    }
    for (int k = 0; k < kPlaneCount; ++k) planes[k][i] = b[k];
  }
}

void WriteHexByte(std::uint8_t value, char* out) {
  static constexpr char kDigits[] = "0123456789ABCDEF";
  out[0] = kDigits[value >> 4];
  out[1] = kDigits[value & 0x0F];
}

}  // namespace calcfile
