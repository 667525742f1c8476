// Patching the program template: picture text, name, ending and checksum.
#include <algorithm>
#include <cstdint>
#include <cstring>

#include "calcfile/calcfile.h"

namespace calcfile {

bool IsValidProgramName(std::string_view name) {
  if (name.empty() || name.size() > static_cast<std::size_t>(kMaxNameLength)) return false;
  auto upper = [](char c) { return c >= 'A' && c <= 'Z'; };
  auto digit = [](char c) { return c >= '0' && c <= '9'; };
  if (!upper(name[0])) return false;
  return std::all_of(name.begin() + 1, name.end(), [&](char c) { return upper(c) || digit(c); });
}

bool IsValidTemplate(const std::uint8_t* data, std::size_t size) {
  return data != nullptr && size == kFileSize &&
         std::memcmp(data, kSignature, sizeof kSignature) == 0;
}

bool LoadTemplateBytes(const std::uint8_t* data, std::size_t size, ProgramTemplate& tpl) {
  if (!IsValidTemplate(data, size)) return false;
  std::memcpy(tpl.bytes, data, kFileSize);
  tpl.templateKeyFlag = tpl.bytes[kKeyFlagOffset];
  return true;
}

void WritePictureText(const PlaneSet& planes, ProgramTemplate& tpl) {
  char* text = reinterpret_cast<char*>(tpl.bytes + kPictureOffset);
  for (int k = 0; k < kPlaneCount; ++k)
    for (int i = 0; i < kPlaneBytes; ++i)
      WriteHexByte(planes[k][i], text + k * kPictureRegionLength + 2 * i);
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

void WriteTimeEnding(int seconds, ProgramTemplate& tpl) {
  // Unsigned arithmetic gives the count modulo 65536 for any int.
  const std::uint32_t count = (static_cast<std::uint32_t>(seconds) * kCountsPerSecond) & 0xFFFFu;
  tpl.bytes[kEndingFlagOffset] = '1';
  char* digits = reinterpret_cast<char*>(tpl.bytes + kTimeCountOffset);
  WriteHexByte(static_cast<std::uint8_t>(count >> 8), digits);
  WriteHexByte(static_cast<std::uint8_t>(count & 0xFF), digits + 2);
}

void WriteKeyEnding(bool enterKey, ProgramTemplate& tpl) {
  tpl.bytes[kEndingFlagOffset] = '0';
  // Clear puts back the template's own flag, so an earlier save with Enter
  // does not leave its "1" behind.
  tpl.bytes[kKeyFlagOffset] = enterKey ? std::uint8_t{'1'} : tpl.templateKeyFlag;
}

std::uint16_t ComputeChecksum(const std::uint8_t* bytes) {
  std::uint32_t sum = 0;
  for (std::size_t n = kChecksumFirst; n <= kChecksumLast; ++n) sum += bytes[n];
  return static_cast<std::uint16_t>(sum & 0xFFFFu);
}

void StoreChecksum(ProgramTemplate& tpl) {
  const std::uint16_t sum = ComputeChecksum(tpl.bytes);
  tpl.bytes[kChecksumOffset] = static_cast<std::uint8_t>(sum & 0xFF);
  tpl.bytes[kChecksumOffset + 1] = static_cast<std::uint8_t>(sum >> 8);
}

void FillProgram(const LevelGrid& levels, std::uint32_t seed, const ProgramSettings& settings,
                 ProgramTemplate& tpl, PlaneSet& planes) {
  PlaneRandom random(seed);
  BuildPlanes(levels, random, planes);
  WritePictureText(planes, tpl);
  WriteName(settings.name, tpl);
  if (settings.endByTime)
    WriteTimeEnding(settings.seconds, tpl);
  else
    WriteKeyEnding(settings.keyEnter, tpl);
  StoreChecksum(tpl);
}

}  // namespace calcfile
