// One picture after another: check, decode, crop, grade, save.
#include "converter.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdio>
#include <ctime>
#include <filesystem>
#include <memory>
#include <vector>

#include "bmp_reader.h"
#include "picture_limits.h"
#include "qt_decoder.h"

namespace convert {

namespace {

// Files written in one go share one wait for the disk; this many at most are
// kept open before they are put in place.
constexpr std::size_t kBatchFiles = 256;

void Report(const std::string& file, const std::string& message) {
  std::fprintf(stderr, "%s: %s\n", file.c_str(), message.c_str());
}

std::string CompleteBaseName(const std::string& path) {
  std::string name = path.substr(path.rfind('/') + 1);
  const std::size_t dot = name.rfind('.');
  if (dot != std::string::npos) name.resize(dot);
  return name;
}

std::string OutputPath(const Options& options, const std::string& picturePath) {
  if (!options.outputIsFolder) return options.output;
  std::string folder = options.output;
  if (folder.back() != '/') folder += '/';
  return folder + CompleteBaseName(picturePath) + ".83p";
}

// A picture open for sampling: read by the small BMP reader while it can,
// else decoded by Qt.
class Picture {
 public:
  Picture() = default;
  Picture(const Picture&) = delete;
  Picture& operator=(const Picture&) = delete;
  ~Picture() {
    if (fd_ >= 0) ::close(fd_);
    if (qt_ != nullptr) decoder_->release(qt_);
  }

  // Opens the picture and reads its size; on failure error holds the message.
  bool Open(const std::string& path, std::string& error) {
    path_ = path;
    // O_NONBLOCK: opening a FIFO must not wait for a writer; it is no
    // regular file and goes to Qt, which refuses it.
    fd_ = ::open(path.c_str(), O_RDONLY | O_CLOEXEC | O_NONBLOCK);
    struct stat info {};
    if (fd_ >= 0 && ::fstat(fd_, &info) == 0 && S_ISREG(info.st_mode)) {
      source_ = std::make_unique<picture::FileSource>(fd_, std::uint64_t(info.st_size));
      if (picture::ReadBmpLayout(*source_, layout_)) {
        width_ = layout_.width;
        height_ = layout_.height;
        return true;
      }
    }
    return OpenWithQt(error);
  }

  int Width() const { return width_; }
  int Height() const { return height_; }

  bool Capture(const Region& r, calcfile::RgbCapture& out, std::string& error) {
    if (qt_ == nullptr &&
        picture::SampleBmpCapture(*source_, layout_, r.x, r.y, r.width, r.height, out))
      return true;
    if (qt_ == nullptr && !OpenWithQt(error)) return false;
    decoder_->capture(qt_, r.x, r.y, r.width, r.height, out);
    return true;
  }

 private:
  bool OpenWithQt(std::string& error) {
    decoder_ = LoadQtDecoder(error);
    if (decoder_ == nullptr) return false;
    qt_ = decoder_->decode(path_, width_, height_, error);
    return qt_ != nullptr;
  }

  std::string path_;
  int fd_ = -1;
  std::unique_ptr<picture::FileSource> source_;
  picture::BmpLayout layout_;
  const QtDecoder* decoder_ = nullptr;
  QtPicture* qt_ = nullptr;
  int width_ = 0, height_ = 0;
};

std::int64_t FileSize(const std::string& path) {
  struct stat info {};
  return ::stat(path.c_str(), &info) == 0 ? std::int64_t(info.st_size) : 0;
}

// Reads and grades one picture. On failure reports every message and
// returns false.
bool PictureLevels(const Options& options, const std::string& picturePath,
                   calcfile::LevelGrid& levels) {
  // The size as the file system records it, 0 when the file is missing.
  if (FileSize(picturePath) > picture::kMaxFileBytes) {
    Report(picturePath, "Too large Image");
    return false;
  }
  Picture picture;
  std::string error;
  if (!picture.Open(picturePath, error)) {
    Report(picturePath, error);
    return false;
  }
  const int w = picture.Width(), h = picture.Height();
  bool accepted = true;
  if (w > picture::kMaxWidth || h > picture::kMaxHeight) {
    Report(picturePath, "Too large Image (max 700x550)");
    accepted = false;
  }
  if (h < picture::kMinHeight || w < picture::kMinWidth) {
    Report(picturePath, "Too small Image (min 96x64)");
    accepted = false;
  }
  if (!accepted) return false;

  Region region = options.region;
  if (options.entire) {
    region = {0, 0, w, h};
  } else if (std::int64_t(region.x) + region.width > w ||
             std::int64_t(region.y) + region.height > h) {
    Report(picturePath, "the region " + std::to_string(region.x) + "," + std::to_string(region.y) +
                            "," + std::to_string(region.width) + "," +
                            std::to_string(region.height) + " does not lie inside the picture (" +
                            std::to_string(w) + "x" + std::to_string(h) + ")");
    return false;
  }

  calcfile::RgbCapture capture;
  if (!picture.Capture(region, capture, error)) {
    Report(picturePath, error);
    return false;
  }
  calcfile::ComputeLevels(capture, options.thresholds, levels);
  return true;
}

// Puts the staged files in place, reporting each that could not be.
bool CommitBatch(calcfile::FileBatch& batch) {
  const std::vector<std::string> failed = batch.Commit();
  for (const std::string& path : failed) Report(path, "Error writing file");
  return failed.empty();
}

bool WritePreview(const std::string& path, const calcfile::LevelGrid& levels) {
  std::string error, png;
  const QtDecoder* decoder = LoadQtDecoder(error);
  if (decoder == nullptr) {
    Report(path, error);
    return false;
  }
  if (!decoder->previewPng(levels, png) ||
      !calcfile::WriteFileAtomically(path, reinterpret_cast<const std::uint8_t*>(png.data()),
                                     png.size())) {
    Report(path, "Error writing file");
    return false;
  }
  return true;
}

// Converts one picture and stages its file in batch. Returns false after
// reporting a failure.
bool ConvertOne(const Options& options, const calcfile::ProgramTemplate& loaded,
                const std::string& picturePath, calcfile::FileBatch& batch) {
  calcfile::LevelGrid levels;
  if (!PictureLevels(options, picturePath, levels)) return false;

  // Each save starts from the template as loaded, as a fresh run of the tool.
  calcfile::ProgramTemplate tpl = loaded;
  calcfile::PlaneSet planes;
  const std::uint32_t seed =
      options.seed ? *options.seed : static_cast<std::uint32_t>(std::time(nullptr));
  calcfile::FillProgram(levels, seed, options.settings, tpl, planes);

  const std::string output = OutputPath(options, picturePath);
  if (!batch.Stage(output, tpl.bytes, calcfile::kFileSize)) {
    Report(output, "Error writing file");
    return false;
  }
  // The preview follows the program file, which is then in place already.
  if (!options.preview.empty()) return CommitBatch(batch) && WritePreview(options.preview, levels);
  return true;
}

}  // namespace

std::string FindTemplate(const std::string& given) {
  if (!given.empty()) return given;
  const std::string name = "config.dat";
  std::error_code ignored;
  const std::string exeDir =
      std::filesystem::read_symlink("/proc/self/exe", ignored).parent_path().string();
  for (const std::string& c : {name, exeDir + "/" + name, exeDir + "/../share/quorvane/" + name}) {
    struct stat info {};
    if (::stat(c.c_str(), &info) == 0 && S_ISREG(info.st_mode))
      return std::filesystem::path(c).lexically_normal().string();
  }
  return name;
}

int Run(const Options& options) {
  const std::string templatePath = FindTemplate(options.templatePath);
  calcfile::ProgramTemplate loaded;
  if (!calcfile::LoadTemplate(templatePath, loaded)) {
    Report(templatePath, "Error in data");
    return kExitFailed;
  }
  bool allWritten = true;
  calcfile::FileBatch batch;
  for (const std::string& picturePath : options.pictures) {
    allWritten = ConvertOne(options, loaded, picturePath, batch) && allWritten;
    if (batch.StagedCount() >= kBatchFiles) allWritten = CommitBatch(batch) && allWritten;
  }
  return CommitBatch(batch) && allWritten ? kExitOk : kExitFailed;
}

}  // namespace convert
