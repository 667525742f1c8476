// Picture decoding on Qt's image reader, shared by the windows' TBitmap and
// the command-line converter. Links QtGui only.
#pragma once

#include <QImage>
#include <QString>

#include "calcfile/result.h"
#include "picture_limits.h"

namespace picture {

// Qt's image reader refuses to allocate more than this many megabytes.
inline constexpr int kAllocationLimitMb = 128;

enum class Format { BmpOnly, AnyReadable };

// Decodes the picture at path into an RGB888 image. The header is read first,
// so a file that claims an absurd size is refused before anything is
// allocated. A failure's reason is a message for the user: "Cannot open file
// <path>" for a file that cannot be opened, "Bitmap image is not valid" for
// one without the BMP signature (BmpOnly), and a clear message for any other
// damage.
calcfile::Result<QImage> LoadPicture(const QString& path, Format format);

// The two steps of LoadPicture, for a caller that needs only a part of the
// picture. DecodePicture checks and decodes like LoadPicture but leaves the
// image in the reader's own format; FlattenToRgb888 turns a part of it (inside
// the image) into RGB888 with transparent areas over white.
calcfile::Result<QImage> DecodePicture(const QString& path, Format format);
QImage FlattenToRgb888(const QImage& decoded, const QRect& part);

}  // namespace picture
