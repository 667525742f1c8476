// Any bytes as a picture file, through the converter's whole path: the size
// checks, the small BMP reader or Qt's decoders, the crop, both gradings, the
// program and the preview.
#include <sys/mman.h>
#include <unistd.h>

#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "calcfile/calcfile.h"
#include "converter.h"
#include "qt_decoder.h"

namespace {

int memoryFile = -1;

}  // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***) {
  memoryFile = ::memfd_create("picture", MFD_CLOEXEC);
  return memoryFile >= 0 ? 0 : 1;
}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  // The bytes become a file in memory, read as the converter reads any file.
  if (::ftruncate(memoryFile, 0) != 0 || ::pwrite(memoryFile, data, size, 0) != ssize_t(size))
    return 0;
  const std::string path = "/proc/self/fd/" + std::to_string(memoryFile);
  // The whole picture, as --entire takes it; a region is a crop of it first.
  convert::Options entire;
  entire.entire = true;
  const auto sample = std::make_unique<calcfile::RegionSample>();
  calcfile::LevelGrid levels;
  if (const calcfile::Status read = convert::ReadPicture(entire, path, *sample); !read) {
    if (read.reason().empty()) __builtin_trap();  // a refusal always says why
    return 0;
  }
  if (!calcfile::GradeLevels(*sample, entire.thresholds, calcfile::Grading::Bands, levels))
    __builtin_trap();
  // The dithered grading reads every pixel of the region, not only the
  // sampled rows; a refusal there too says why.
  convert::Options dithered = entire;
  dithered.settings.grading = calcfile::Grading::Dithered;
  if (const calcfile::Status read = convert::ReadPicture(dithered, path, *sample);
      !read && read.reason().empty())
    __builtin_trap();
  // Every calculator's layout takes the levels.
  for (const calcfile::Calculator* c : calcfile::kCalculators) {
    calcfile::ProgramTemplate tpl{};
    tpl.calculator = c;
    calcfile::PlaneSet planes;
    if (!calcfile::FillProgram(levels, std::uint32_t(size), {}, tpl, planes)) __builtin_trap();
  }
  const calcfile::Result<const convert::QtDecoder*> decoder = convert::LoadQtDecoder();
  if (!decoder || !(*decoder)->previewPng(levels)) __builtin_trap();
  return 0;
}
