// The about window's picture, drawn in code: a calculator whose screen shows
// the tool's name and its four greys.
#pragma once

#include <QImage>

namespace about {

inline constexpr int kPictureSize = 200;

// A 200 x 200 picture with a 256-colour palette (QImage::Format_Indexed8).
QImage MakeAboutPicture();

}  // namespace about
