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
#include "calcfile/data_files.h"
#include "calcfile/pipeline.h"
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

  // Opens the picture by the bytes of its name, without waiting on a pipe,
  // and reads its size; on failure error holds the message.
  bool Open(const std::string& path, std::string& error) {
    fd_ = ::open(path.c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC);
    if (fd_ < 0) {
      error = "Cannot open file " + path;
      return false;
    }
    struct stat info {};
    if (::fstat(fd_, &info) != 0 || !S_ISREG(info.st_mode)) {
      error = "Cannot open file " + path + ": not a regular file";
      return false;
    }
    if (info.st_size > picture::kMaxFileBytes) {
      error = "Too large Image";
      return false;
    }
    source_ = std::make_unique<picture::FileSource>(fd_, std::uint64_t(info.st_size));
    if (picture::ReadBmpLayout(*source_, layout_)) {
      width_ = layout_.width;
      height_ = layout_.height;
      return true;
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

  // The region's exact light, for the dithered grading.
  bool Light(const Region& r, calcfile::LightGrid& out, std::string& error) {
    if (qt_ == nullptr) {
      calcfile::AreaAverage average(r.width, r.height);
      if (picture::AverageBmpLight(*source_, layout_, r.x, r.y, r.width, r.height, average)) {
        average.Result(out);
        return true;
      }
      if (!OpenWithQt(error)) return false;
    }
    decoder_->light(qt_, r.x, r.y, r.width, r.height, out);
    return true;
  }

 private:
  // Qt reads the file already open, through /proc/self/fd.
  bool OpenWithQt(std::string& error) {
    decoder_ = LoadQtDecoder(error);
    if (decoder_ == nullptr) return false;
    qt_ = decoder_->decode("/proc/self/fd/" + std::to_string(fd_), width_, height_, error);
    return qt_ != nullptr;
  }

  int fd_ = -1;
  std::unique_ptr<picture::FileSource> source_;
  picture::BmpLayout layout_;
  const QtDecoder* decoder_ = nullptr;
  QtPicture* qt_ = nullptr;
  int width_ = 0, height_ = 0;
};

}  // namespace

namespace {

// Opens the picture at path, applies the tool's size limits and finds the
// region of options (or the entire picture). On failure returns false and
// messages holds one or more texts for the user.
bool OpenRegion(const Options& options, const std::string& path, Picture& picture, Region& region,
                std::vector<std::string>& messages) {
  std::string error;
  if (!picture.Open(path, error)) {
    messages.push_back(error);
    return false;
  }
  const int w = picture.Width(), h = picture.Height();
  if (w > picture::kMaxWidth || h > picture::kMaxHeight)
    messages.push_back("Too large Image (max 700x550)");
  if (h < picture::kMinHeight || w < picture::kMinWidth)
    messages.push_back("Too small Image (min 96x64)");
  if (!messages.empty()) return false;

  region = options.region;
  if (options.entire) {
    region = {0, 0, w, h};
  } else if (std::int64_t(region.x) + region.width > w ||
             std::int64_t(region.y) + region.height > h) {
    messages.push_back("the region " + std::to_string(region.x) + "," + std::to_string(region.y) +
                       "," + std::to_string(region.width) + "," + std::to_string(region.height) +
                       " does not lie inside the picture (" + std::to_string(w) + "x" +
                       std::to_string(h) + ")");
    return false;
  }
  return true;
}

}  // namespace

bool PictureCapture(const Options& options, const std::string& path, calcfile::RgbCapture& capture,
                    std::vector<std::string>& messages) {
  Picture picture;
  Region region;
  if (!OpenRegion(options, path, picture, region, messages)) return false;
  std::string error;
  if (!picture.Capture(region, capture, error)) {
    messages.push_back(error);
    return false;
  }
  return true;
}

bool PictureLight(const Options& options, const std::string& path, calcfile::LightGrid& light,
                  std::vector<std::string>& messages) {
  Picture picture;
  Region region;
  if (!OpenRegion(options, path, picture, region, messages)) return false;
  std::string error;
  if (!picture.Light(region, light, error)) {
    messages.push_back(error);
    return false;
  }
  return true;
}

bool PictureLevels(const Options& options, const std::string& path, calcfile::LevelGrid& levels,
                   std::vector<std::string>& messages) {
  if (options.settings.grading == calcfile::Grading::Dithered) {
    calcfile::LightGrid light;
    if (!PictureLight(options, path, light, messages)) return false;
    calcfile::GradeDithered(light, options.thresholds, levels);
    return true;
  }
  calcfile::RgbCapture capture;
  if (!PictureCapture(options, path, capture, messages)) return false;
  calcfile::ComputeLevels(capture, options.thresholds, levels);
  return true;
}

namespace {

// Puts the staged files in place, reporting each that could not be.
bool CommitBatch(calcfile::FileBatch& batch) {
  const std::vector<calcfile::FileBatch::Failure> failed = batch.Commit();
  for (const auto& f : failed) Report(f.path, "Error writing file: " + f.reason);
  return failed.empty();
}

bool WritePreview(const std::string& path, const calcfile::LevelGrid& levels) {
  std::string error, png, reason;
  const QtDecoder* decoder = LoadQtDecoder(error);
  if (decoder == nullptr) {
    Report(path, error);
    return false;
  }
  if (!decoder->previewPng(levels, png)) {
    Report(path, "Error writing file");
    return false;
  }
  if (!calcfile::WriteFileAtomically(path, reinterpret_cast<const std::uint8_t*>(png.data()),
                                     png.size(), &reason)) {
    Report(path, "Error writing file: " + reason);
    return false;
  }
  return true;
}

// Converts one picture and stages its file in batch. Returns false after
// reporting a failure.
bool ConvertOne(const Options& options, const calcfile::ProgramTemplate& loaded,
                const std::string& picturePath, calcfile::FileBatch& batch) {
  // The bands need only the 192x128 capture; the dithered grading the
  // region's exact light.
  const bool dithered = options.settings.grading == calcfile::Grading::Dithered;
  calcfile::RgbCapture capture;
  calcfile::LightGrid light;
  std::vector<std::string> messages;
  if (!(dithered ? PictureLight(options, picturePath, light, messages)
                 : PictureCapture(options, picturePath, capture, messages))) {
    for (const std::string& m : messages) Report(picturePath, m);
    return false;
  }

  // Each save starts from the template as loaded, as a fresh run of the tool.
  calcfile::ProgramTemplate tpl = loaded;
  calcfile::LevelGrid levels;
  calcfile::PlaneSet planes;
  const std::uint32_t seed =
      options.seed ? *options.seed : static_cast<std::uint32_t>(std::time(nullptr));
  // The options were checked on parsing, so nothing is refused here but
  // settings beyond the calculator's limits.
  const bool made =
      dithered ? calcfile::MakeProgramFromLight(light, options.thresholds, options.settings, seed,
                                                tpl, levels, planes)
               : calcfile::MakeProgramFromCapture(capture, options.thresholds, options.settings,
                                                  seed, tpl, levels, planes);
  if (!made) {
    Report(picturePath, "the settings lie outside the calculator's limits");
    return false;
  }

  const std::string output = OutputPath(options, picturePath);
  std::string reason;
  if (!batch.Stage(output, tpl.bytes, tpl.size(), &reason)) {
    Report(output, "Error writing file: " + reason);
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
  return calcfile::FindDataFile(std::string(calculator.templateName));
}

int Run(const Options& options) {
  const std::string templatePath = FindTemplate(options.templatePath, *options.calculator);
  calcfile::ProgramTemplate loaded;
  if (templatePath.empty() || !calcfile::LoadTemplate(templatePath, *options.calculator, loaded)) {
    // With no template found, the bare name only names it in the message.
    Report(templatePath.empty() ? std::string(options.calculator->templateName) : templatePath,
           "Error in data");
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
