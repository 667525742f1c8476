// Any bytes as a picture file, through the converter's whole path: the size
// checks, Qt's decoders, the crop, the grading, the program and the preview.
#include <sys/mman.h>
#include <unistd.h>

#include <QtGlobal>
#include <cstddef>
#include <cstdint>

#include "calcfile/calcfile.h"
#include "converter.h"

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
  // The bytes become a file in memory, read as the converter reads any file.
  if (::ftruncate(memoryFile, 0) != 0 || ::pwrite(memoryFile, data, size, 0) != ssize_t(size))
    return 0;
  QImage image;
  QStringList messages;
  if (!convert::LoadAcceptedPicture(QStringLiteral("/proc/self/fd/%1").arg(memoryFile), image,
                                    messages))
    return 0;
  // The whole picture, as --entire takes it; a region is a crop of it first.
  const convert::Region entire{0, 0, image.width(), image.height()};
  calcfile::LevelGrid levels;
  convert::RegionLevels(image, entire, calcfile::kDefaultThresholds, levels);
  calcfile::ProgramTemplate tpl{};
  calcfile::PlaneSet planes;
  calcfile::FillProgram(levels, std::uint32_t(size), {}, tpl, planes);
  if (convert::PreviewImage(levels).isNull()) __builtin_trap();
  return 0;
}
