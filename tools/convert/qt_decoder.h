// The converter's Qt-linked part, built as a module that is loaded only when a
// picture needs Qt's image reader (any format but plain BMP) or a preview is
// asked for. The converter itself does not link Qt, so it starts quickly.
#pragma once

#include <string>

#include "calcfile/calcfile.h"
#include "calcfile/picture_source.h"

namespace convert {

class QtPicture;  // a decoded picture, owned by the module

// The module's entry points. Both sides are built together, so the table
// passes C++ types.
struct QtDecoder {
  // Decodes the picture at path with the desktop tool's decoder: a picture
  // and its size, or the message for the user.
  calcfile::Result<QtPicture*> (*decode)(const std::string& path, int& width, int& height);
  // The pixels of a region inside the picture, flattened to RGB over white;
  // the picture keeps them until the next call or its release.
  calcfile::RgbPixels (*region)(QtPicture* picture, const calcfile::Region& region);
  void (*release)(QtPicture* picture);
  // The 192x128 grey preview as PNG bytes.
  calcfile::Result<std::string> (*previewPng)(const calcfile::LevelGrid& levels);
};

// The name of the function the module exports: `const QtDecoder* ()`.
inline constexpr char kQtDecoderEntry[] = "quorvane_convert_qt_decoder";

// Loads the module on first use: from QUORVANE_CONVERT_QT_MODULE, relative
// to the executable.
calcfile::Result<const QtDecoder*> LoadQtDecoder();

}  // namespace convert
