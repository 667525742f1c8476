#include "about/about_picture.h"

#include <array>
#include <cstdint>

namespace about {

namespace {

// Palette entries used by the drawing; the rest of the 256 is a grey ramp.
enum Ink : std::uint8_t {
  kBackground,
  kBackgroundDark,
  kBody,
  kBodyEdge,
  kBezel,
  kLcd,
  kGrey1,
  kGrey2,
  kGrey3,
  kGrey4,
  kKeyDark,
  kKeyLight,
  kKeyBlue,
  kKeyYellow,
  kInkCount
};

QList<QRgb> Palette() {
  QList<QRgb> colours(256);
  for (int i = 0; i < 256; ++i) colours[i] = qRgb(i, i, i);
  colours[kBackground] = qRgb(236, 240, 248);
  colours[kBackgroundDark] = qRgb(204, 214, 232);
  colours[kBody] = qRgb(58, 62, 72);
  colours[kBodyEdge] = qRgb(30, 32, 38);
  colours[kBezel] = qRgb(96, 102, 116);
  colours[kLcd] = qRgb(200, 208, 190);
  // The preview greys of the four dark levels, on the screen's tint.
  colours[kGrey1] = qRgb(160, 168, 150);
  colours[kGrey2] = qRgb(112, 118, 104);
  colours[kGrey3] = qRgb(56, 60, 52);
  colours[kGrey4] = qRgb(12, 14, 10);
  colours[kKeyDark] = qRgb(34, 36, 42);
  colours[kKeyLight] = qRgb(150, 156, 170);
  colours[kKeyBlue] = qRgb(80, 120, 200);
  colours[kKeyYellow] = qRgb(230, 200, 60);
  return colours;
}

void Fill(QImage& image, int x, int y, int w, int h, Ink ink) {
  for (int row = y; row < y + h; ++row)
    for (int col = x; col < x + w; ++col)
      if (image.valid(col, row)) image.setPixel(col, row, ink);
}

// A rectangle with its four corner pixels cut, which reads as rounded.
void Key(QImage& image, int x, int y, int w, int h, Ink ink) {
  Fill(image, x, y, w, h, ink);
  for (int cx : {x, x + w - 1})
    for (int cy : {y, y + h - 1}) image.setPixel(cx, cy, kBody);
}

// 5 x 7 letters, one row a byte, bit 4 the leftmost pixel.
struct Glyph {
  char letter;
  std::array<std::uint8_t, 7> rows;
};
constexpr Glyph kGlyphs[] = {
    {'Q', {0x0E, 0x11, 0x11, 0x11, 0x15, 0x12, 0x0D}},
    {'U', {0x11, 0x11, 0x11, 0x11, 0x11, 0x11, 0x0E}},
    {'O', {0x0E, 0x11, 0x11, 0x11, 0x11, 0x11, 0x0E}},
    {'R', {0x1E, 0x11, 0x11, 0x1E, 0x14, 0x12, 0x11}},
    {'V', {0x11, 0x11, 0x11, 0x11, 0x11, 0x0A, 0x04}},
    {'A', {0x0E, 0x11, 0x11, 0x1F, 0x11, 0x11, 0x11}},
    {'N', {0x11, 0x19, 0x15, 0x13, 0x11, 0x11, 0x11}},
    {'E', {0x1F, 0x10, 0x10, 0x1E, 0x10, 0x10, 0x1F}},
};

// Draws text in the letters above, each pixel a scale x scale block.
void Text(QImage& image, int x, int y, const char* text, int scale, Ink ink) {
  for (; *text != '\0'; ++text, x += 6 * scale) {
    for (const Glyph& glyph : kGlyphs) {
      if (glyph.letter != *text) continue;
      for (int row = 0; row < 7; ++row)
        for (int col = 0; col < 5; ++col)
          if (glyph.rows[row] & (0x10 >> col))
            Fill(image, x + col * scale, y + row * scale, scale, scale, ink);
    }
  }
}

}  // namespace

QImage MakeAboutPicture() {
  QImage image(kPictureSize, kPictureSize, QImage::Format_Indexed8);
  image.setColorTable(Palette());

  // A soft diagonal stripe pattern behind everything.
  for (int y = 0; y < kPictureSize; ++y)
    for (int x = 0; x < kPictureSize; ++x)
      image.setPixel(x, y, ((x + y) / 8) % 2 == 0 ? kBackground : kBackgroundDark);
  // The lower part lies under the two links: kept plain so they read well.
  Fill(image, 0, 156, kPictureSize, 44, kBackground);

  // The calculator body, its screen bezel and the 96 x 64 screen itself.
  Fill(image, 38, 6, 124, 146, kBodyEdge);
  Fill(image, 40, 8, 120, 142, kBody);
  Fill(image, 48, 14, 104, 72, kBezel);
  Fill(image, 52, 18, 96, 64, kLcd);

  // On the screen: the name, and the four greys from light to black.
  Text(image, 53, 24, "QUORVANE", 2, kGrey4);
  const Ink greys[] = {kGrey1, kGrey2, kGrey3, kGrey4};
  for (int i = 0; i < 4; ++i) Fill(image, 56 + 22 * i, 52, 20, 22, greys[i]);

  // The keypad: a row of menu keys, the arrow pad, then rows of keys.
  for (int i = 0; i < 5; ++i) Key(image, 46 + 22 * i, 92, 18, 6, kKeyLight);
  Key(image, 46, 104, 18, 8, kKeyYellow);
  Key(image, 68, 104, 18, 8, kKeyBlue);
  Key(image, 126, 101, 12, 6, kKeyLight);
  Key(image, 116, 108, 12, 6, kKeyLight);
  Key(image, 136, 108, 12, 6, kKeyLight);
  Key(image, 126, 115, 12, 6, kKeyLight);
  for (int row = 0; row < 3; ++row)
    for (int col = 0; col < 5; ++col)
      Key(image, 46 + 22 * col, 124 + 8 * row, 18, 6, col == 4 ? kKeyLight : kKeyDark);
  return image;
}

}  // namespace about
