// The platform-free core of Quorvane: grey levels, stretching, bit planes,
// hexadecimal text, the program template and its checksum. Standard C++ only.
#pragma once

#include <cstddef>
#include <cstdint>
#include <random>
#include <string>
#include <string_view>
#include <vector>

#include "calcfile/calculator.h"
#include "calcfile/result.h"

namespace calcfile {

// ---- Picture geometry -------------------------------------------------------

inline constexpr int kCaptureWidth = 192;  // the stretched region as displayed
inline constexpr int kCaptureHeight = 128;
inline constexpr int kLevelCount = 5;  // 0 white .. 4 black

using RgbCapture = std::uint8_t[kCaptureHeight][kCaptureWidth][3];
using LevelGrid = std::uint8_t[kScreenHeight][kScreenWidth];
using PlaneSet = std::uint8_t[kPlaneCount][kPlaneBytes];

// The preview grey of each level, 0 (white) to 4 (black).
inline constexpr std::uint8_t kGreyPalette[kLevelCount] = {200, 170, 117, 54, 0};

// The levels painted in their preview greys (a copy of kGreyPalette, as the
// main window keeps one), each level cell a scale x scale square:
// (96 * scale) x (64 * scale) bytes, one a pixel, row by row.
std::vector<std::uint8_t> PaintLevels(const LevelGrid& levels, int scale,
                                      const std::uint8_t (&palette)[kLevelCount] = kGreyPalette);

// The stretch samples pixel centres: output column x of the capture takes
// source column floor((2x+1)*W/384) of a region W wide, output row y takes
// source row floor((2y+1)*H/256) of a region H high. Both lie inside the region.
inline int CaptureSourceColumn(int x, int width) {
  return static_cast<int>((2 * std::int64_t{x} + 1) * width / (2 * kCaptureWidth));
}
inline int CaptureSourceRow(int y, int height) {
  return static_cast<int>((2 * std::int64_t{y} + 1) * height / (2 * kCaptureHeight));
}

// Stretches a region of width x height RGB pixels (3 bytes a pixel, R first,
// rows strideBytes apart) to 192x128 by nearest neighbour at the columns and
// rows above.
void StretchToCapture(const std::uint8_t* rgb, int width, int height, std::size_t strideBytes,
                      RgbCapture& out);

// Reduces a capture to 96x64 levels: 2x2 sums of R+G+B, divided by 4 with
// truncation, then the first of b<T1 -> 4, b<T2 -> 3, b<T3 -> 2, b<T4 -> 1,
// else 0. Thresholds outside 0..767 are refused, and levels stay unchanged.
Status ComputeLevels(const RgbCapture& rgb, const int thresholds[4], LevelGrid& levels);

// ---- Bit planes --------------------------------------------------------------

// The generator the planes draw from. A save seeds it with the clock in whole
// seconds; every draw is next() % 4.
using PlaneRandom = std::mt19937;

// Turns levels into four planes in which a pixel of level L is set in exactly
// L planes, picked at random, with the draws in a fixed order (bytes ascending,
// pixels left to right, per pixel as the level demands).
void BuildPlanes(const LevelGrid& levels, PlaneRandom& random, PlaneSet& planes);

// ---- Hexadecimal text ---------------------------------------------------------

// Writes value as two upper-case hexadecimal digits, high digit first.
void WriteHexByte(std::uint8_t value, char* out);

// ---- The program file ---------------------------------------------------------------

// The template image that every save patches in place, for one calculator.
// Only its first calculator->fileSize bytes belong to the file.
struct ProgramTemplate {
  std::uint8_t bytes[kMaxFileSize] = {};
  // The template's own key flag, kept from load time so that a save with the
  // Clear key can put it back after a save with Enter wrote its flag.
  std::uint8_t templateKeyFlag = 0;
  const Calculator* calculator = nullptr;  // set when it is loaded

  std::size_t size() const { return calculator != nullptr ? calculator->fileSize : 0; }
};

// Whether a template's bytes pass its checks: exactly the calculator's file
// size, starting with its signature.
bool IsValidTemplate(const Calculator& calculator, const std::uint8_t* data, std::size_t size);

// Takes a template from bytes in memory with the checks of IsValidTemplate,
// recording its key flag; says why a template is refused (its size is wrong,
// or it does not begin with the signature). On failure says why and leaves `tpl` unchanged.
[[nodiscard]] Status LoadTemplateBytes(const Calculator& calculator, const std::uint8_t* data,
                                       std::size_t size, ProgramTemplate& tpl);

// The limits every calculator's program shares: seconds 0..60 (when the
// program ends by time), each threshold 0..767. A program made from other
// values would not show what the settings say (the TI-83 count wraps past
// 65535). The reasons are the desktop tool's messages.
Status CheckThresholds(const int thresholds[4]);
Status CheckSeconds(int seconds);

// How a picture becomes levels: the bands of the four thresholds over the
// 192x128 capture, or the dithered grading of the region's exact light, in
// which the thresholds shape the tone (calcfile/dither.h).
enum class Grading { Bands, Dithered };

// Everything a save puts into the template besides the picture, and how the
// picture is graded.
struct ProgramSettings {
  std::string name = kDefaultName;
  bool endByTime = true;
  int seconds = kDefaultSeconds;
  bool keyEnter = true;
  Grading grading = Grading::Bands;
};

// The patches below write the tool's regions of tpl's own calculator.
void WritePictureText(const PlaneSet& planes, ProgramTemplate& tpl);
// Copies up to 8 characters of name, padded with zero bytes, to offsets 60..67.
void WriteName(std::string_view name, ProgramTemplate& tpl);
// The ending flag for the time ending, then the count seconds*20. Refuses
// seconds outside 0..60 and writes nothing.
Status WriteTimeEnding(int seconds, ProgramTemplate& tpl);
// The ending flag for a key; the key flag gets Enter's value for Enter, or
// the template's own byte for Clear.
void WriteKeyEnding(bool enterKey, ProgramTemplate& tpl);
// Sum of the data section's bytes (55 up to the checksum) modulo 65536.
std::uint16_t ComputeChecksum(const Calculator& calculator, const std::uint8_t* bytes);
// Stores the checksum in the file's last two bytes, low byte first.
void StoreChecksum(ProgramTemplate& tpl);

// The whole patch of a save, in order: seed, planes, picture text, name,
// ending, checksum. `planes` receives the planes built. Settings outside the
// limits are refused, and neither tpl nor planes change.
Status FillProgram(const LevelGrid& levels, std::uint32_t seed, const ProgramSettings& settings,
                   ProgramTemplate& tpl, PlaneSet& planes);

}  // namespace calcfile
