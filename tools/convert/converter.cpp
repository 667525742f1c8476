// One picture after another: check, decode, crop, grade, save.
#include "converter.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cstdio>
#include <ctime>
#include <filesystem>
#include <memory>
#include <vector>

#include "bmp_reader.h"
#include "calcfile/pipeline.h"
#include "fileio/data_files.h"
#include "fileio/file_io.h"
#include "picture_limits.h"
#include "qt_decoder.h"

namespace convert {

namespace {

// Files written in one go share one wait for the disk; this many at most are
// kept open before they are put in place.
constexpr std::size_t kBatchFiles = 256;

// One line for each line of the message, each naming the file.
void Report(const std::string& file, const std::string& message) {
  std::size_t start = 0;
  do {
    const std::size_t end = std::min(message.find('\n', start), message.size());
    std::fprintf(stderr, "%s: %.*s\n", file.c_str(), int(end - start), message.data() + start);
    start = end + 1;
  } while (start < message.size());
}

// A picture open for sampling: read by the small BMP reader while it can,
// else decoded by Qt.
class PictureFile {
 public:
  PictureFile() = default;
  PictureFile(const PictureFile&) = delete;
  PictureFile& operator=(const PictureFile&) = delete;
  ~PictureFile() {
    if (fd_ >= 0) ::close(fd_);
    if (qt_ != nullptr) decoder_->release(qt_);
  }

  // Opens the picture by the bytes of its name, without waiting on a pipe,
  // and reads its size.
  calcfile::Status Open(const std::string& path) {
    fd_ = ::open(path.c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC);
    if (fd_ < 0) return calcfile::Fail("Cannot open file " + path);
    struct stat info {};
    if (::fstat(fd_, &info) != 0 || !S_ISREG(info.st_mode))
      return calcfile::Fail("Cannot open file " + path + ": not a regular file");
    if (info.st_size > picture::kMaxFileBytes) return calcfile::Fail(picture::kTooLargeFile);
    file_ = std::make_unique<picture::FileSource>(fd_, std::uint64_t(info.st_size));
    if (picture::ReadBmpLayout(*file_, layout_)) {
      width_ = layout_.width;
      height_ = layout_.height;
      return {};
    }
    return OpenWithQt();
  }

  int Width() const { return width_; }
  int Height() const { return height_; }

  // Samples the region (inside the picture) for the grading: from the file
  // by the small reader, or, when it declines, from Qt's decoding.
  calcfile::Status Sample(const calcfile::Region& region, calcfile::Grading grading,
                          calcfile::RegionSample& sample) {
    if (qt_ == nullptr) {
      picture::BmpRegionSource rows(*file_, layout_, region);
      if (calcfile::SampleRegion(rows, grading, sample)) return {};
      if (calcfile::Status opened = OpenWithQt(); !opened) return opened;
    }
    calcfile::PixelsSource rows(decoder_->region(qt_, region), {0, 0, region.width, region.height});
    return calcfile::SampleRegion(rows, grading, sample);
  }

 private:
  // Qt reads the file already open, through /proc/self/fd.
  calcfile::Status OpenWithQt() {
    const calcfile::Result<const QtDecoder*> decoder = LoadQtDecoder();
    if (!decoder) return decoder.error();
    decoder_ = *decoder;
    calcfile::Result<QtPicture*> decoded =
        decoder_->decode("/proc/self/fd/" + std::to_string(fd_), width_, height_);
    if (!decoded) return decoded.error();
    qt_ = *decoded;
    return {};
  }

  int fd_ = -1;
  std::unique_ptr<picture::FileSource> file_;
  picture::BmpLayout layout_;
  const QtDecoder* decoder_ = nullptr;
  QtPicture* qt_ = nullptr;
  int width_ = 0, height_ = 0;
};

// Applies the tool's size limits to the open picture and finds the region of
// options (or the entire picture).
calcfile::Result<calcfile::Region> RegionOf(const Options& options, const PictureFile& picture) {
  const int w = picture.Width(), h = picture.Height();
  std::string refused;
  for (const std::string& refusal : picture::DimensionRefusals(w, h))
    refused += (refused.empty() ? "" : "\n") + refusal;
  if (!refused.empty()) return calcfile::Fail(refused);
  if (options.entire) return calcfile::Region{0, 0, w, h};
  const calcfile::Region& r = options.region;
  if (std::int64_t(r.x) + r.width > w || std::int64_t(r.y) + r.height > h)
    return calcfile::Fail("the region " + std::to_string(r.x) + "," + std::to_string(r.y) + "," +
                          std::to_string(r.width) + "," + std::to_string(r.height) +
                          " does not lie inside the picture (" + std::to_string(w) + "x" +
                          std::to_string(h) + ")");
  return r;
}

}  // namespace

calcfile::Status ReadPicture(const Options& options, const std::string& path,
                             calcfile::RegionSample& sample) {
  PictureFile picture;
  if (calcfile::Status opened = picture.Open(path); !opened) return opened;
  const calcfile::Result<calcfile::Region> region = RegionOf(options, picture);
  if (!region) return region.error();
  return picture.Sample(*region, options.settings.grading, sample);
}

namespace {

// Puts the staged files in place, reporting each that could not be.
bool CommitBatch(fileio::FileBatch& batch) {
  const std::vector<fileio::FileBatch::Failure> failed = batch.Commit();
  for (const auto& f : failed) Report(f.path, "Error writing file: " + f.reason);
  return failed.empty();
}

bool WritePreview(const std::string& path, const calcfile::LevelGrid& levels) {
  const calcfile::Result<const QtDecoder*> decoder = LoadQtDecoder();
  if (!decoder) {
    Report(path, decoder.reason());
    return false;
  }
  const calcfile::Result<std::string> png = (*decoder)->previewPng(levels);
  if (!png) {
    Report(path, "Error writing file: " + png.reason());
    return false;
  }
  const calcfile::Status written = fileio::WriteFileAtomically(
      path, reinterpret_cast<const std::uint8_t*>(png->data()), png->size());
  if (!written) {
    Report(path, "Error writing file: " + written.reason());
    return false;
  }
  return true;
}

// Converts one picture and stages its file in batch. Returns false after
// reporting a failure.
bool ConvertOne(const Options& options, const calcfile::ProgramTemplate& loaded,
                const std::string& picturePath, fileio::FileBatch& batch) {
  // Only what the grading needs is read: for the bands, the rows the
  // capture samples.
  const auto sample = std::make_unique_for_overwrite<calcfile::RegionSample>();
  if (const calcfile::Status read = ReadPicture(options, picturePath, *sample); !read) {
    Report(picturePath, read.reason());
    return false;
  }

  // Each save starts from the template as loaded, as a fresh run of the tool.
  calcfile::ProgramTemplate tpl = loaded;
  calcfile::LevelGrid levels;
  calcfile::PlaneSet planes;
  const std::uint32_t seed =
      options.seed ? *options.seed : static_cast<std::uint32_t>(std::time(nullptr));
  // The options were checked on parsing, so nothing is refused here but
  // settings beyond the limits.
  if (const calcfile::Status made = calcfile::MakeProgram(
          *sample, options.thresholds, options.settings, seed, tpl, levels, planes);
      !made) {
    Report(picturePath, made.reason());
    return false;
  }

  const std::string output = OutputPath(options, picturePath);
  if (const calcfile::Status staged = batch.Stage(output, tpl.bytes, tpl.size()); !staged) {
    Report(output, "Error writing file: " + staged.reason());
    return false;
  }
  // The preview follows the program file, which is then in place already.
  if (!options.preview.empty()) return CommitBatch(batch) && WritePreview(options.preview, levels);
  return true;
}

}  // namespace

std::string OutputPath(const Options& options, const std::string& picturePath) {
  if (!options.outputIsFolder) return options.output;
  std::string folder = options.output;
  if (folder.back() != '/') folder += '/';
  return folder + CompleteBaseName(picturePath) + "." + std::string(options.calculator->extension);
}

std::string FindTemplate(const std::string& given, const calcfile::Calculator& calculator) {
  if (!given.empty()) return given;
  // The desktop tool's lookup; never the current folder.
  return fileio::FindDataFile(std::string(calculator.templateName));
}

int Run(const Options& options) {
  const std::string templatePath = FindTemplate(options.templatePath, *options.calculator);
  calcfile::ProgramTemplate loaded;
  if (templatePath.empty()) {
    // With no template found, the bare name only names it in the message.
    Report(std::string(options.calculator->templateName),
           "Error in data: not found in any data folder");
    return kExitFailed;
  }
  if (const calcfile::Status read = fileio::LoadTemplate(templatePath, *options.calculator, loaded);
      !read) {
    Report(templatePath, "Error in data: " + read.reason());
    return kExitFailed;
  }
  bool allWritten = true;
  fileio::FileBatch batch;
  for (const std::string& picturePath : options.pictures) {
    allWritten = ConvertOne(options, loaded, picturePath, batch) && allWritten;
    if (batch.StagedCount() >= kBatchFiles) allWritten = CommitBatch(batch) && allWritten;
  }
  return CommitBatch(batch) && allWritten ? kExitOk : kExitFailed;
}

}  // namespace convert
