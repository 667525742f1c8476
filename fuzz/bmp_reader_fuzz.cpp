// The small BMP reader against Qt's reader on any bytes: whatever the small
// reader takes, Qt must decode to the same size, the same capture and the
// same area-averaged light, of the whole picture and of a part. Bytes the
// small reader declines go to Qt in the converter and need no comparison here.
#include <sys/mman.h>
#include <unistd.h>

#include <QImage>
#include <QString>
#include <QtGlobal>
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <memory>

#include "bmp_reader.h"
#include "calcfile/pipeline.h"
#include "picture.h"

namespace {

int memoryFile = -1;

void Quiet(QtMsgType, const QMessageLogContext&, const QString&) {}

}  // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***) {
  qInstallMessageHandler(Quiet);
  memoryFile = ::memfd_create("picture", MFD_CLOEXEC);
  return memoryFile >= 0 ? 0 : 1;
}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const picture::MemorySource source(data, size);
  picture::BmpLayout layout;
  if (!picture::ReadBmpLayout(source, layout)) return 0;
  const QRect parts[] = {QRect(0, 0, layout.width, layout.height),
                         QRect(layout.width / 3, layout.height / 4, layout.width - layout.width / 3,
                               layout.height / 2 + 1)};
  bool decoded = false;
  QImage image;
  for (const QRect& part : parts) {
    picture::BmpRegionSource rows(source, layout,
                                  {part.x(), part.y(), part.width(), part.height()});
    const auto fast = std::make_unique<calcfile::RegionSample>();
    if (!calcfile::SampleRegionForEveryGrading(rows, *fast)) continue;
    if (!decoded) {
      if (::ftruncate(memoryFile, 0) != 0 || ::pwrite(memoryFile, data, size, 0) != ssize_t(size))
        return 0;
      calcfile::Result<QImage> qt = picture::DecodePicture(
          QStringLiteral("/proc/self/fd/%1").arg(memoryFile), picture::Format::BmpOnly);
      if (!qt) __builtin_trap();  // Qt refuses what the small reader took
      image = std::move(*qt);
      if (image.width() != layout.width || image.height() != layout.height) __builtin_trap();
      decoded = true;
    }
    const QImage rgb = picture::FlattenToRgb888(image, part);
    calcfile::PixelsSource qtRows(
        {rgb.constBits(), rgb.width(), rgb.height(), std::size_t(rgb.bytesPerLine())},
        {0, 0, rgb.width(), rgb.height()});
    const auto qt = std::make_unique<calcfile::RegionSample>();
    if (!calcfile::SampleRegionForEveryGrading(qtRows, *qt)) __builtin_trap();
    if (std::memcmp(fast->capture, qt->capture, sizeof fast->capture) != 0 ||
        std::memcmp(fast->light, qt->light, sizeof fast->light) != 0)
      __builtin_trap();
  }
  return 0;
}
