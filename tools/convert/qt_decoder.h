// The converter's Qt-linked part, built as a module that is loaded only when a
// picture needs Qt's image reader (any format but plain BMP) or a preview is
// asked for. The converter itself does not link Qt, so it starts quickly.
#pragma once

#include <string>

#include "calcfile/calcfile.h"
#include "calcfile/dither.h"

namespace convert {

class QtPicture;  // a decoded picture, owned by the module

// The module's entry points. Both sides are built together, so the table
// passes C++ types.
struct QtDecoder {
  // Decodes the picture at path with the desktop tool's decoder. On success
  // returns a picture and its size; on failure returns nullptr and sets error
  // to the message for the user.
  QtPicture* (*decode)(const std::string& path, int& width, int& height, std::string& error);
  // The capture of a region inside the picture.
  void (*capture)(const QtPicture* picture, int x, int y, int w, int h, calcfile::RgbCapture& out);
  // The exact area-averaged light of a region inside the picture.
  void (*light)(const QtPicture* picture, int x, int y, int w, int h, calcfile::LightGrid& out);
  void (*release)(QtPicture* picture);
  // The 192x128 grey preview as PNG bytes; false if it cannot be encoded.
  bool (*previewPng)(const calcfile::LevelGrid& levels, std::string& png);
};

// The name of the function the module exports: `const QtDecoder* ()`.
inline constexpr char kQtDecoderEntry[] = "quorvane_convert_qt_decoder";

// Loads the module on first use: from QUORVANE_CONVERT_QT_MODULE, relative
// to the executable. On failure returns nullptr and sets error.
const QtDecoder* LoadQtDecoder(std::string& error);

}  // namespace convert
