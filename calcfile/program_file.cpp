// Patching the program template: picture, name, ending and checksum, each in
// the layout and data form of the template's calculator.
#include <algorithm>
#include <cctype>
#include <cstdint>
#include <cstring>
#include <iterator>
#include <string>

#include "calcfile/calcfile.h"

namespace calcfile {

namespace {

// The ending flag's and Enter's values in each data form.
std::uint8_t TimeFlag(DataForm form) {
  return form == DataForm::HexText ? std::uint8_t{'1'} : std::uint8_t{0x01};
}
std::uint8_t KeyFlag(DataForm form) {
  return form == DataForm::HexText ? std::uint8_t{'0'} : std::uint8_t{0x00};
}
std::uint8_t EnterFlag(DataForm form) {
  return form == DataForm::HexText ? std::uint8_t{'1'} : std::uint8_t{0x01};
}

bool SameLetters(std::string_view a, std::string_view b) {
  return a.size() == b.size() && std::equal(a.begin(), a.end(), b.begin(), [](char x, char y) {
           return std::tolower(static_cast<unsigned char>(x)) ==
                  std::tolower(static_cast<unsigned char>(y));
         });
}

}  // namespace

bool IsValidProgramName(std::string_view name) {
  if (name.empty() || name.size() > static_cast<std::size_t>(kMaxNameLength)) return false;
  auto upper = [](char c) { return c >= 'A' && c <= 'Z'; };
  auto digit = [](char c) { return c >= '0' && c <= '9'; };
  if (!upper(name[0])) return false;
  return std::all_of(name.begin() + 1, name.end(), [&](char c) { return upper(c) || digit(c); });
}

const Calculator* CalculatorById(std::string_view id) {
  for (const Calculator* c : kCalculators)
    if (c->id == id) return c;
  return nullptr;
}

const Calculator* CalculatorByExtension(std::string_view extension) {
  for (const Calculator* c : kCalculators)
    if (SameLetters(c->extension, extension)) return c;
  return nullptr;
}

std::size_t CalculatorIndex(const Calculator& calculator) {
  return static_cast<std::size_t>(
      std::find(std::begin(kCalculators), std::end(kCalculators), &calculator) -
      std::begin(kCalculators));
}

bool IsValidTemplate(const Calculator& calculator, const std::uint8_t* data, std::size_t size) {
  return data != nullptr && size == calculator.fileSize &&
         std::equal(std::begin(calculator.signature), std::end(calculator.signature), data);
}

Status LoadTemplateBytes(const Calculator& calculator, const std::uint8_t* data, std::size_t size,
                         ProgramTemplate& tpl) {
  if (size != calculator.fileSize)
    return Fail(std::to_string(size) + " bytes, a program template has " +
                std::to_string(calculator.fileSize));
  if (!IsValidTemplate(calculator, data, size))
    return Fail("no program file signature at its start");
  std::memset(tpl.bytes, 0, sizeof tpl.bytes);
  std::memcpy(tpl.bytes, data, size);
  tpl.calculator = &calculator;
  tpl.templateKeyFlag = tpl.bytes[calculator.keyFlagOffset];
  return {};
}

Status CheckThresholds(const int thresholds[4]) {
  if (std::all_of(thresholds, thresholds + 4, [](int t) { return t >= 0 && t <= kMaxThreshold; }))
    return {};
  return Fail("Invalid threshold (0 to " + std::to_string(kMaxThreshold) + ")");
}

Status CheckSeconds(int seconds) {
  if (seconds >= 0 && seconds <= kMaxSeconds) return {};
  return Fail("Invalid time (0 to " + std::to_string(kMaxSeconds) + " seconds)");
}

void WritePictureText(const PlaneSet& planes, ProgramTemplate& tpl) {
  const Calculator& c = *tpl.calculator;
  std::uint8_t* picture = tpl.bytes + c.pictureOffset();
  for (int k = 0; k < kPlaneCount; ++k) {
    std::uint8_t* plane = picture + k * c.planeLength();
    if (c.form == DataForm::Binary) {
      std::memcpy(plane, planes[k], kPlaneBytes);
      continue;
    }
    for (int i = 0; i < kPlaneBytes; ++i)
      WriteHexByte(planes[k][i], reinterpret_cast<char*>(plane) + 2 * i);
  }
}

void WriteName(std::string_view name, ProgramTemplate& tpl) {
  std::uint8_t field[kMaxNameLength] = {};
  // Like a C string: the name ends at its first zero byte, if any.
  for (std::size_t n = 0; n < name.size() && n < sizeof field; ++n) {
    if (name[n] == '\0') break;
    field[n] = static_cast<std::uint8_t>(name[n]);
  }
  std::memcpy(tpl.bytes + kNameOffset, field, sizeof field);
}

Status WriteTimeEnding(int seconds, ProgramTemplate& tpl) {
  const Calculator& c = *tpl.calculator;
  if (Status valid = CheckSeconds(seconds); !valid) return valid;
  const auto count = static_cast<std::uint16_t>(seconds * kCountsPerSecond);
  tpl.bytes[c.endingFlagOffset] = TimeFlag(c.form);
  std::uint8_t* field = tpl.bytes + c.timeCountOffset;
  if (c.form == DataForm::HexText) {
    WriteHexByte(static_cast<std::uint8_t>(count >> 8), reinterpret_cast<char*>(field));
    WriteHexByte(static_cast<std::uint8_t>(count & 0xFF), reinterpret_cast<char*>(field) + 2);
  } else {
    field[0] = static_cast<std::uint8_t>(count & 0xFF);
    field[1] = static_cast<std::uint8_t>(count >> 8);
  }
  return {};
}

void WriteKeyEnding(bool enterKey, ProgramTemplate& tpl) {
  const Calculator& c = *tpl.calculator;
  tpl.bytes[c.endingFlagOffset] = KeyFlag(c.form);
  // Clear puts back the template's own flag, so an earlier save with Enter
  // does not leave its flag behind.
  tpl.bytes[c.keyFlagOffset] = enterKey ? EnterFlag(c.form) : tpl.templateKeyFlag;
}

std::uint16_t ComputeChecksum(const Calculator& calculator, const std::uint8_t* bytes) {
  std::uint32_t sum = 0;
  for (std::size_t n = kChecksumFirst; n <= calculator.checksumLast(); ++n) sum += bytes[n];
  return static_cast<std::uint16_t>(sum & 0xFFFFu);
}

void StoreChecksum(ProgramTemplate& tpl) {
  const Calculator& c = *tpl.calculator;
  const std::uint16_t sum = ComputeChecksum(c, tpl.bytes);
  tpl.bytes[c.checksumOffset()] = static_cast<std::uint8_t>(sum & 0xFF);
  tpl.bytes[c.checksumOffset() + 1] = static_cast<std::uint8_t>(sum >> 8);
}

Status FillProgram(const LevelGrid& levels, std::uint32_t seed, const ProgramSettings& settings,
                   ProgramTemplate& tpl, PlaneSet& planes) {
  if (settings.endByTime)
    if (Status valid = CheckSeconds(settings.seconds); !valid) return valid;
  PlaneRandom random(seed);
  BuildPlanes(levels, random, planes);
  WritePictureText(planes, tpl);
  WriteName(settings.name, tpl);
  if (settings.endByTime)
    (void)WriteTimeEnding(settings.seconds, tpl);  // checked above
  else
    WriteKeyEnding(settings.keyEnter, tpl);
  StoreChecksum(tpl);
  return {};
}

}  // namespace calcfile
