// The web page's one door into the core: the facts the page shows and
// checks (limits, defaults, the calculator rows, the palette, the messages),
// the region's rules, a picture sampled once per region into what the
// gradings need, the levels for the preview, and the program file's bytes.
// The page decides nothing of its own about grading, file layout, names,
// limits or regions: it asks here.
#include <emscripten/bind.h>
#include <emscripten/val.h>

#include <cstdint>
#include <cstring>
#include <memory>
#include <optional>
#include <string>
#include <type_traits>
#include <vector>

#include "calcfile/calcfile.h"
#include "calcfile/pipeline.h"
#include "calcfile/region.h"
#include "web/binding/calculator_at.h"

using emscripten::val;

namespace {

val IntArray(const int* values, int count) {
  val array = val::array();
  for (int i = 0; i < count; ++i) array.call<void>("push", values[i]);
  return array;
}

val CalculatorRow(const calcfile::Calculator& c) {
  val row = val::object();
  row.set("id", std::string(c.id));
  row.set("models", std::string(c.models));
  row.set("extension", std::string(c.extension));
  row.set("fileKind", std::string(c.fileKind));
  row.set("runCommand", std::string(c.runCommand));
  row.set("templateName", std::string(c.templateName));
  return row;
}

// Everything the page shows or checks that is a fact of the core.
val Facts() {
  val facts = val::object();
  facts.set("screenWidth", calcfile::kScreenWidth);
  facts.set("screenHeight", calcfile::kScreenHeight);
  facts.set("maxThreshold", calcfile::kMaxThreshold);
  facts.set("defaultThresholds", IntArray(calcfile::kDefaultThresholds, 4));
  int palette[calcfile::kLevelCount];
  for (int i = 0; i < calcfile::kLevelCount; ++i) palette[i] = calcfile::kGreyPalette[i];
  facts.set("palette", IntArray(palette, calcfile::kLevelCount));
  facts.set("maxSeconds", calcfile::kMaxSeconds);
  facts.set("defaultSeconds", calcfile::kDefaultSeconds);
  facts.set("defaultName", std::string(calcfile::kDefaultName));
  facts.set("maxNameLength", calcfile::kMaxNameLength);
  val rows = val::array();
  for (const calcfile::Calculator* c : calcfile::kCalculators)
    rows.call<void>("push", CalculatorRow(*c));
  facts.set("calculators", rows);
  facts.set("defaultCalculator",
            static_cast<int>(calcfile::CalculatorIndex(calcfile::kDefaultCalculator)));
  // The calculator whose files a TI-84 Plus takes over its USB port.
  facts.set("usbCalculator", static_cast<int>(calcfile::CalculatorIndex(calcfile::kUsbPortCalculator)));
  val messages = val::object();
  messages.set("invalidName", std::string(calcfile::kInvalidNameMessage));
  messages.set("noImageLoaded", std::string(calcfile::kNoImageLoadedMessage));
  facts.set("messages", messages);
  return facts;
}

// The settings' own check: the name's message, else the time's, else "".
std::string CheckSettings(const std::string& name, bool endByTime, int seconds) {
  if (!calcfile::IsValidProgramName(name)) return calcfile::kInvalidNameMessage;
  if (endByTime)
    if (calcfile::Status valid = calcfile::CheckSeconds(seconds); !valid) return valid.reason();
  return {};
}

// ---- The region's rules: regions are {x, y, width, height} in picture pixels,
// corners "tl" or "br"; a refused drag or key gives null.

calcfile::Region RegionOf(const val& r) {
  return {r["x"].as<int>(), r["y"].as<int>(), r["width"].as<int>(), r["height"].as<int>()};
}

val RegionValue(const calcfile::Region& r) {
  val out = val::object();
  out.set("x", r.x);
  out.set("y", r.y);
  out.set("width", r.width);
  out.set("height", r.height);
  return out;
}

val RegionOrNull(const std::optional<calcfile::Region>& r) {
  return r ? RegionValue(*r) : val::null();
}

calcfile::Corner CornerOf(const std::string& corner) {
  return corner == "tl" ? calcfile::Corner::TopLeft : calcfile::Corner::BottomRight;
}

val LargestRegion(const val& box) {
  return RegionValue(calcfile::LargestOfScreenShape(RegionOf(box)));
}

val EntireRegion(int width, int height) {
  return RegionValue(calcfile::EntireImage({width, height}));
}

// A corner dragged to the pointer (x, y), as the selection window's release takes it.
val CornerDrag(const val& from, const std::string& corner, int x, int y, bool stretch, int width,
               int height) {
  return RegionOrNull(
      calcfile::ResizedByDrag(RegionOf(from), CornerOf(corner), {x, y}, stretch, {width, height}));
}

// The region dragged by (dx, dy), as the selection window's release takes it.
val MoveDrag(const val& from, int dx, int dy, int width, int height) {
  return RegionOrNull(calcfile::MovedByDrag(RegionOf(from), {dx, dy}, {width, height}));
}

val NudgeRegion(const val& from, int dx, int dy, int width, int height) {
  return RegionValue(calcfile::NudgedInside(RegionOf(from), {dx, dy}, {width, height}));
}

val NudgeCorner(const val& from, const std::string& corner, int dx, int dy, bool stretch, int width,
                int height) {
  return RegionOrNull(
      calcfile::NudgedCorner(RegionOf(from), CornerOf(corner), {dx, dy}, stretch, {width, height}));
}

// The size a picture is decoded at: {width, height}.
val WorkingSize(int width, int height) {
  const calcfile::Size size = calcfile::WorkingSize({width, height});
  val out = val::object();
  out.set("width", size.width);
  out.set("height", size.height);
  return out;
}

// A region of the full picture in the working picture's pixels.
val WorkingRegion(const val& region, int fullWidth, int fullHeight, int width, int height) {
  return RegionValue(
      calcfile::WorkingRegion(RegionOf(region), {fullWidth, fullHeight}, {width, height}));
}

// The levels (96x64, one byte a pixel, row by row) painted in the preview's
// greys as RGBA pixels: a view the page copies at once; empty for anything
// else.
val LevelsAsRgba(const val& levels) {
  static std::vector<std::uint8_t> rgba;
  const std::vector<std::uint8_t> given =
      emscripten::convertJSArrayToNumberVector<std::uint8_t>(levels);
  calcfile::LevelGrid grid;
  rgba.clear();
  if (given.size() == sizeof grid) {
    std::memcpy(grid, given.data(), sizeof grid);
    for (std::uint8_t grey : calcfile::PaintLevels(grid, 1))
      rgba.insert(rgba.end(), {grey, grey, grey, 255});
  }
  return val(emscripten::typed_memory_view(rgba.size(), rgba.data()));
}

// The page's picture and what its region gives the gradings.
class Core {
 public:
  // The template of the calculator at index, from the file's bytes: "" when
  // taken, else why not.
  std::string loadTemplate(int index, const val& bytes) {
    const calcfile::Calculator* calculator = webbinding::CalculatorAt(index);
    if (calculator == nullptr) return "no such calculator";
    const std::vector<std::uint8_t> data =
        emscripten::convertJSArrayToNumberVector<std::uint8_t>(bytes);
    calcfile::Status loaded =
        calcfile::LoadTemplateBytes(*calculator, data.data(), data.size(), templates_[index]);
    return loaded ? std::string() : loaded.reason();
  }

  // Room for a width x height picture of 4 bytes a pixel (the canvas's
  // RGBA), which the page fills before it samples a region.
  val pictureBuffer(int width, int height) {
    pixels_.assign(static_cast<std::size_t>(width) * height * 4, 0);
    width_ = width;
    height_ = height;
    sampled_ = false;
    return val(emscripten::typed_memory_view(pixels_.size(), pixels_.data()));
  }

  // Samples the region once for both gradings; "" when done, else why not.
  std::string sample(int x, int y, int width, int height) {
    sampled_ = false;
    calcfile::PixelsSource source(Picture(), {x, y, width, height});
    if (calcfile::Status read = calcfile::SampleRegionForEveryGrading(source, *sample_); !read)
      return read.reason();
    sampled_ = true;
    return {};
  }

  // The sampled region's bytes, as a view the page copies at once (to hand
  // them to another core); an empty view when nothing is sampled.
  val exportSample() const {
    const std::size_t size = sampled_ ? sizeof(calcfile::RegionSample) : 0;
    return val(
        emscripten::typed_memory_view(size, reinterpret_cast<const std::uint8_t*>(sample_.get())));
  }

  // Takes a region sampled by another core (exportSample's bytes): true when
  // taken, false (and nothing sampled) for bytes of the wrong length.
  bool importSample(const val& bytes) {
    constexpr std::size_t kSize = sizeof(calcfile::RegionSample);
    sampled_ = bytes["length"].as<std::size_t>() == kSize;
    if (sampled_) {
      auto* into = reinterpret_cast<std::uint8_t*>(sample_.get());
      val(emscripten::typed_memory_view(kSize, into)).call<void>("set", bytes);
    }
    return sampled_;
  }

  // The levels of the sampled region, 96x64 row by row, as a view the page
  // reads at once; an empty view when nothing is sampled or a bar is beyond
  // its range.
  val grade(int t1, int t2, int t3, int t4, bool dithered) {
    const int thresholds[4] = {t1, t2, t3, t4};
    const calcfile::Status graded =
        sampled_ ? calcfile::GradeLevels(*sample_, thresholds, GradingOf(dithered), levels_)
                 : calcfile::Status(calcfile::Fail(calcfile::kNoImageLoadedMessage));
    const std::size_t size = graded ? sizeof levels_ : 0;
    return val(emscripten::typed_memory_view(size, &levels_[0][0]));
  }

  // A draft of the dithered levels (GradeDitheredDraft), as grade gives the
  // levels: the preview's first look while a bar is dragged.
  val gradeDraft(int t1, int t2, int t3, int t4) {
    const int thresholds[4] = {t1, t2, t3, t4};
    const calcfile::Status graded =
        sampled_ ? calcfile::GradeDitheredDraft(*sample_, thresholds, levels_)
                 : calcfile::Status(calcfile::Fail(calcfile::kNoImageLoadedMessage));
    const std::size_t size = graded ? sizeof levels_ : 0;
    return val(emscripten::typed_memory_view(size, &levels_[0][0]));
  }

  // The program file for the sampled region: {bytes} (a view to copy at
  // once) or {reason}.
  val makeProgram(const val& request) {
    val result = val::object();
    const int index = request["calculator"].as<int>();
    if (!sampled_) return Reason(result, calcfile::kNoImageLoadedMessage);
    if (webbinding::CalculatorAt(index) == nullptr || templates_[index].calculator == nullptr)
      return Reason(result, "Error in data");
    calcfile::ProgramSettings settings;
    settings.name = request["name"].as<std::string>();
    settings.endByTime = request["endByTime"].as<bool>();
    settings.seconds = request["seconds"].as<int>();
    settings.keyEnter = request["keyEnter"].as<bool>();
    settings.grading = GradingOf(request["dithered"].as<bool>());
    if (std::string problem = CheckSettings(settings.name, settings.endByTime, settings.seconds);
        !problem.empty())
      return Reason(result, problem);
    const val bars = request["thresholds"];
    const int thresholds[4] = {bars[0].as<int>(), bars[1].as<int>(), bars[2].as<int>(),
                               bars[3].as<int>()};
    // Each file starts from the template as loaded, as the converter's do.
    made_ = templates_[index];
    calcfile::LevelGrid levels;
    calcfile::PlaneSet planes;
    const calcfile::Status made = calcfile::MakeProgram(
        *sample_, thresholds, settings, request["seed"].as<std::uint32_t>(), made_, levels, planes);
    if (!made) return Reason(result, made.reason());
    result.set("bytes", val(emscripten::typed_memory_view(made_.size(), made_.bytes)));
    return result;
  }

 private:
  static val Reason(val& result, const std::string& reason) {
    result.set("reason", reason);
    return result;
  }
  static calcfile::Grading GradingOf(bool dithered) {
    return dithered ? calcfile::Grading::Dithered : calcfile::Grading::Bands;
  }
  calcfile::RgbPixels Picture() const {
    return {pixels_.data(), width_, height_, 4 * static_cast<std::size_t>(width_), 4};
  }

  std::vector<std::uint8_t> pixels_;
  int width_ = 0, height_ = 0;
  bool sampled_ = false;
  // What the region gives both gradings: large, so on the heap. Plain bytes,
  // so that one core's sample can be copied into another's.
  static_assert(std::is_trivially_copyable_v<calcfile::RegionSample>);
  std::unique_ptr<calcfile::RegionSample> sample_ = std::make_unique<calcfile::RegionSample>();
  calcfile::LevelGrid levels_ = {};
  calcfile::ProgramTemplate templates_[calcfile::kCalculatorCount];
  calcfile::ProgramTemplate made_;
};

}  // namespace

EMSCRIPTEN_BINDINGS(quorvane_core) {
  emscripten::function("facts", &Facts);
  emscripten::function("checkSettings", &CheckSettings);
  emscripten::function("largestRegion", &LargestRegion);
  emscripten::function("entireRegion", &EntireRegion);
  emscripten::function("cornerDrag", &CornerDrag);
  emscripten::function("moveDrag", &MoveDrag);
  emscripten::function("nudgeRegion", &NudgeRegion);
  emscripten::function("nudgeCorner", &NudgeCorner);
  emscripten::function("workingSize", &WorkingSize);
  emscripten::function("workingRegion", &WorkingRegion);
  emscripten::function("levelsAsRgba", &LevelsAsRgba);
  emscripten::class_<Core>("Core")
      .constructor<>()
      .function("loadTemplate", &Core::loadTemplate)
      .function("pictureBuffer", &Core::pictureBuffer)
      .function("sample", &Core::sample)
      .function("exportSample", &Core::exportSample)
      .function("importSample", &Core::importSample)
      .function("grade", &Core::grade)
      .function("gradeDraft", &Core::gradeDraft)
      .function("makeProgram", &Core::makeProgram);
}
