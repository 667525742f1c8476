// quorvane-pack-template: wraps the assembled viewer into the program template
// "config.dat", a TI-83 program file of exactly 6573 bytes.
//
//   quorvane-pack-template CODE.bin OUTPUT
//
// The program is hexadecimal text that `Send(9prgmNAME` decodes to 9327h and
// runs. Its first 336 characters (168 decoded bytes) hold the viewer code,
// padded with 00 bytes; the picture text, the ending and the trailer follow at
// the offsets the desktop tool patches. The build fails here when the code
// outgrows its room.
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "calcfile/calcfile.h"

namespace {

using calcfile::ProgramTemplate;

constexpr std::size_t kCommentOffset = 11;
constexpr std::size_t kCommentLength = 42;
constexpr std::size_t kDataSectionLengthOffset = 53;
constexpr std::size_t kHeaderLengthOffset = 55;
constexpr std::size_t kDataLengthOffset = 57;
constexpr std::size_t kTypeOffset = 59;
constexpr std::size_t kDataLengthAgainOffset = 68;
constexpr std::size_t kProgramLengthOffset = 70;
constexpr std::size_t kProgramOffset = 72;
constexpr std::size_t kTrailerOffset = 6562;

constexpr std::uint8_t kProgramType = 0x05;
constexpr std::uint16_t kHeaderLength = 11;
// The data section runs from the header length to the checksum; the variable
// data is the program length word and the program.
constexpr std::uint16_t kDataSectionLength = calcfile::kChecksumOffset - kHeaderLengthOffset;
constexpr std::uint16_t kDataLength = calcfile::kChecksumOffset - kProgramLengthOffset;
constexpr std::uint16_t kProgramLength = calcfile::kChecksumOffset - kProgramOffset;
static_assert(kDataSectionLength == 6516 && kDataLength == 6501 && kProgramLength == 6499);

// The code's room: everything before the picture text, two digits a byte.
constexpr std::size_t kCodeRoom = (calcfile::kPictureOffset - kProgramOffset) / 2;
static_assert(kCodeRoom == 168);

// Newline, End, newline, "0000", newline, End: decoding stops at the first End.
constexpr std::uint8_t kTrailer[] = {0x3F, 0xD4, 0x3F, 0x30, 0x30, 0x30, 0x30, 0x3F, 0xD4};

// Template bytes around the tool's regions (6552..6561 apart from what the
// tool writes). 6552..6553 decode to one spare byte; 6554 with the ending flag
// at 6555 decodes to 00h (key) or 01h (time); the key flag at 6560 with 6561
// decodes to 10h for Enter, so the template's own "0" there means Clear.
constexpr char kSpareByte[] = "00";
constexpr char kEndingHighDigit = '0';
constexpr char kKeyFlag = '0';
constexpr char kKeyFlagLowDigit = '0';

constexpr char kComment[] = "Quorvane grey picture viewer";
constexpr char kDefaultName[] = "ZPICTURE";
constexpr int kDefaultSeconds = 10;

void PutWord(ProgramTemplate& tpl, std::size_t offset, std::uint16_t value) {
  tpl.bytes[offset] = static_cast<std::uint8_t>(value & 0xFF);
  tpl.bytes[offset + 1] = static_cast<std::uint8_t>(value >> 8);
}

bool IsHexDigit(std::uint8_t c) {
  return (c >= '0' && c <= '9') || (c >= 'A' && c <= 'F');
}

// Builds the template around `code`. Returns an empty string or what is wrong.
std::string BuildTemplate(const std::vector<std::uint8_t>& code, ProgramTemplate& tpl) {
  if (code.empty()) return "the viewer code is empty";
  if (code.size() > kCodeRoom)
    return "the viewer code is " + std::to_string(code.size()) + " bytes, but only " +
           std::to_string(kCodeRoom) + " fit before the picture text";

  tpl = ProgramTemplate{};
  std::memcpy(tpl.bytes, calcfile::kSignature, sizeof calcfile::kSignature);
  std::memcpy(tpl.bytes + kCommentOffset, kComment, sizeof kComment - 1);
  static_assert(sizeof kComment - 1 <= kCommentLength);
  PutWord(tpl, kDataSectionLengthOffset, kDataSectionLength);
  PutWord(tpl, kHeaderLengthOffset, kHeaderLength);
  PutWord(tpl, kDataLengthOffset, kDataLength);
  tpl.bytes[kTypeOffset] = kProgramType;
  PutWord(tpl, kDataLengthAgainOffset, kDataLength);
  PutWord(tpl, kProgramLengthOffset, kProgramLength);

  // The code as hex text, padded with 00 bytes (never run) up to the planes.
  char* text = reinterpret_cast<char*>(tpl.bytes + kProgramOffset);
  for (std::size_t i = 0; i < kCodeRoom; ++i)
    calcfile::WriteHexByte(i < code.size() ? code[i] : 0, text + 2 * i);

  // A blank picture, the template's bytes around the ending, and the trailer.
  const calcfile::PlaneSet blank = {};
  calcfile::WritePictureText(blank, tpl);
  std::memcpy(tpl.bytes + calcfile::kEndingFlagOffset - 3, kSpareByte, 2);
  tpl.bytes[calcfile::kEndingFlagOffset - 1] = kEndingHighDigit;
  tpl.bytes[calcfile::kKeyFlagOffset] = kKeyFlag;
  tpl.bytes[calcfile::kKeyFlagOffset + 1] = kKeyFlagLowDigit;
  std::memcpy(tpl.bytes + kTrailerOffset, kTrailer, sizeof kTrailer);
  static_assert(kTrailerOffset + sizeof kTrailer == calcfile::kChecksumOffset);

  // The default settings: name, ending after 10 seconds.
  calcfile::WriteName(kDefaultName, tpl);
  calcfile::WriteTimeEnding(kDefaultSeconds, tpl);
  calcfile::StoreChecksum(tpl);

  // Self-check: a valid template whose program is whole hex digit pairs up to
  // the trailer, with the tool's key flag not preset to Enter.
  if (!calcfile::IsValidTemplate(tpl.bytes, calcfile::kFileSize))
    return "the built template does not pass the template check";
  for (std::size_t n = kProgramOffset; n < kTrailerOffset; ++n)
    if (!IsHexDigit(tpl.bytes[n])) return "a non-hex byte at offset " + std::to_string(n);
  static_assert((kTrailerOffset - kProgramOffset) % 2 == 0);
  if (tpl.bytes[calcfile::kKeyFlagOffset] == '1') return "the template's key flag must not be 1";
  return {};
}

bool ReadFile(const char* path, std::vector<std::uint8_t>& bytes) {
  std::ifstream in(path, std::ios::binary);
  if (!in) return false;
  bytes.assign(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
  return !in.bad();
}

}  // namespace

int main(int argc, char** argv) {
  if (argc != 3) {
    std::fprintf(stderr, "usage: quorvane-pack-template CODE.bin OUTPUT\n");
    return 2;
  }
  std::vector<std::uint8_t> code;
  if (!ReadFile(argv[1], code)) {
    std::fprintf(stderr, "quorvane-pack-template: cannot read %s\n", argv[1]);
    return 1;
  }
  ProgramTemplate tpl;
  const std::string problem = BuildTemplate(code, tpl);
  if (!problem.empty()) {
    std::fprintf(stderr, "quorvane-pack-template: %s: %s\n", argv[1], problem.c_str());
    return 1;
  }
  if (!calcfile::WriteFileAtomically(argv[2], tpl.bytes, calcfile::kFileSize)) {
    std::fprintf(stderr, "quorvane-pack-template: cannot write %s\n", argv[2]);
    return 1;
  }
  std::printf("%s: viewer code %zu of %zu bytes\n", argv[2], code.size(), kCodeRoom);
  return 0;
}
