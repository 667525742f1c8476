// quorvane-pack-template: wraps an assembled viewer into a program template,
// or writes the layout the viewer is assembled against.
//
//   quorvane-pack-template CALCULATOR CODE.bin OUTPUT
//   quorvane-pack-template --layout CALCULATOR OUTPUT.inc
//
// CALCULATOR is "ti83" or "ti83plus". Every offset, size and address comes
// from the core's description of the calculator; the viewer includes the
// generated layout, so the code and the core cannot disagree. The build
// fails here when the code outgrows its room.
//
// TI-83: the program is hexadecimal text that `Send(9prgmNAME` decodes to
// 9327h and runs. Its first 336 characters (168 decoded bytes) hold the
// viewer code, padded with 00 bytes; the picture text, the ending and a token
// trailer follow at the offsets the desktop tool patches.
//
// TI-83 Plus family: a compiled program, the tokens BB 6D and then the code,
// which `Asm(prgmNAME` copies to 9D95h and runs; the planes and the settings
// follow as plain bytes.
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "calcfile/calcfile.h"
#include "fileio/file_io.h"

namespace {

using calcfile::Calculator;
using calcfile::DataForm;
using calcfile::Fail;
using calcfile::ProgramTemplate;
using calcfile::Status;

// Newline, End, newline, "0000", newline, End: decoding stops at the first End.
constexpr std::uint8_t kTrailer[] = {0x3F, 0xD4, 0x3F, 0x30, 0x30, 0x30, 0x30, 0x3F, 0xD4};

// TI-83 template bytes around the tool's regions. The two characters after
// the picture decode to one spare byte; the digit before the ending flag
// makes it decode to 00h (key) or 01h (time); the key flag with the digit
// after it decodes to 10h for Enter, so the template's own "0" means Clear.
constexpr char kSpareByte[] = "00";
constexpr char kEndingHighDigit = '0';
constexpr char kKeyFlagLowDigit = '0';

constexpr char kComment[] = "Quorvane grey picture viewer";
static_assert(sizeof kComment - 1 <= calcfile::kCommentLength);

void PutWord(ProgramTemplate& tpl, std::size_t offset, std::uint16_t value) {
  tpl.bytes[offset] = static_cast<std::uint8_t>(value & 0xFF);
  tpl.bytes[offset + 1] = static_cast<std::uint8_t>(value >> 8);
}

bool IsHexDigit(std::uint8_t c) {
  return (c >= '0' && c <= '9') || (c >= 'A' && c <= 'F');
}

// The address at which the calculator holds the byte of the file at offset.
std::uint32_t AddressOf(const Calculator& c, std::size_t offset) {
  return c.loadAddress + static_cast<std::uint32_t>((offset - c.codeOffset()) / c.bytesPerValue());
}

// The TI-83's text around the tool's regions, or what is wrong.
Status FillTextProgram(const Calculator& c, ProgramTemplate& tpl) {
  std::memcpy(tpl.bytes + c.pictureEnd(), kSpareByte, 2);
  tpl.bytes[c.endingFlagOffset - 1] = kEndingHighDigit;
  tpl.bytes[c.keyFlagOffset] = '0';
  tpl.bytes[c.keyFlagOffset + 1] = kKeyFlagLowDigit;
  const std::size_t trailer = c.keyFlagOffset + 2;
  if (trailer + sizeof kTrailer != c.checksumOffset())
    return Fail("the trailer does not end where the checksum starts");
  std::memcpy(tpl.bytes + trailer, kTrailer, sizeof kTrailer);
  return {};
}

// With the settings written: the TI-83 program is whole hex digit pairs up to
// the trailer.
Status CheckText(const Calculator& c, const ProgramTemplate& tpl) {
  const std::size_t trailer = c.keyFlagOffset + 2;
  if ((trailer - c.programOffset()) % 2 != 0) return Fail("the program text has an odd length");
  for (std::size_t n = c.programOffset(); n < trailer; ++n)
    if (!IsHexDigit(tpl.bytes[n])) return Fail("a non-hex byte at offset " + std::to_string(n));
  return {};
}

// Builds the template around `code`, or says what is wrong.
Status BuildTemplate(const Calculator& c, const std::vector<std::uint8_t>& code,
                     ProgramTemplate& tpl) {
  if (code.empty()) return Fail("the viewer code is empty");
  if (code.size() > c.codeRoom)
    return Fail("the viewer code is " + std::to_string(code.size()) + " bytes, but only " +
                std::to_string(c.codeRoom) + " fit before the picture");

  tpl = ProgramTemplate{};
  tpl.calculator = &c;
  std::memcpy(tpl.bytes, c.signature, sizeof c.signature);
  std::memcpy(tpl.bytes + calcfile::kCommentOffset, kComment, sizeof kComment - 1);
  PutWord(tpl, calcfile::kDataSectionLengthOffset, c.dataSectionLength());
  PutWord(tpl, calcfile::kEntryOffset, c.entryHeaderLength);
  PutWord(tpl, calcfile::kEntryDataLengthOffset, c.dataLength());
  tpl.bytes[calcfile::kEntryTypeOffset] = c.programType;
  // The version and flag bytes of a 13-byte entry header stay 00h: a
  // variable of any OS version, held in RAM.
  PutWord(tpl, c.entryDataLengthAgainOffset(), c.dataLength());
  PutWord(tpl, c.programLengthOffset(), c.programLength());
  std::memcpy(tpl.bytes + c.programOffset(), c.codePrefix, c.codePrefixLength);

  // The code, padded with 00 bytes (never run) up to the planes.
  for (std::size_t i = 0; i < c.codeRoom; ++i) {
    const std::uint8_t byte = i < code.size() ? code[i] : 0;
    if (c.form == DataForm::HexText)
      calcfile::WriteHexByte(byte, reinterpret_cast<char*>(tpl.bytes + c.codeOffset()) + 2 * i);
    else
      tpl.bytes[c.codeOffset() + i] = byte;
  }

  const calcfile::PlaneSet blank = {};
  calcfile::WritePictureText(blank, tpl);
  if (c.form == DataForm::HexText)
    if (Status filled = FillTextProgram(c, tpl); !filled) return filled;
  // The key flag as the template leaves it means Clear.
  tpl.templateKeyFlag = tpl.bytes[c.keyFlagOffset];

  // The settings a fresh start of the tools shows: the default name, the
  // ending after the default seconds.
  calcfile::WriteName(calcfile::kDefaultName, tpl);
  if (Status ending = calcfile::WriteTimeEnding(calcfile::kDefaultSeconds, tpl); !ending)
    return ending;
  calcfile::StoreChecksum(tpl);

  if (c.form == DataForm::HexText)
    if (Status text = CheckText(c, tpl); !text) return text;
  if (!calcfile::IsValidTemplate(c, tpl.bytes, c.fileSize))
    return Fail("the built template does not pass the template check");
  ProgramTemplate enter = tpl;
  calcfile::WriteKeyEnding(true, enter);
  if (enter.bytes[c.keyFlagOffset] == tpl.templateKeyFlag)
    return Fail("the template's key flag must not be Enter's");
  return {};
}

// The assembler's view of the layout: where the code runs and where the
// planes and the settings lie once it runs.
std::string LayoutText(const Calculator& c) {
  char text[1024];
  std::snprintf(text, sizeof text,
                "; The %s program's layout, written by quorvane-pack-template from the\n"
                "; core's description of the calculator. Do not edit.\n"
                "USERMEM:\tequ 0x%04X\t; the code's first byte\n"
                "CODEROOM:\tequ %zu\t\t; code bytes before the planes\n"
                "PLANES:\t\tequ 0x%04X\t; plane k at PLANES + PLANEBYTES*k\n"
                "PLANEBYTES:\tequ %d\t\t; bytes a plane: 12 a row, 64 rows\n"
                "PLANECOUNT:\tequ %d\t\t; the grey planes, shown in turn\n"
                "ENDING:\t\tequ 0x%04X\t; the ending flag\n"
                "COUNT:\t\tequ 0x%04X\t; the time count, 20 counts a second\n"
                "KEYFLAG:\tequ 0x%04X\t; the key flag\n",
                std::string(c.models).c_str(), unsigned{c.loadAddress}, c.codeRoom,
                unsigned{c.planesAddress()}, calcfile::kPlaneBytes, calcfile::kPlaneCount,
                AddressOf(c, c.endingFlagOffset), AddressOf(c, c.timeCountOffset),
                AddressOf(c, c.keyFlagOffset));
  return text;
}

bool ReadFile(const char* path, std::vector<std::uint8_t>& bytes) {
  std::ifstream in(path, std::ios::binary);
  if (!in) return false;
  bytes.assign(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
  return !in.bad();
}

int Usage() {
  std::fprintf(stderr,
               "usage: quorvane-pack-template CALCULATOR CODE.bin OUTPUT\n"
               "       quorvane-pack-template --layout CALCULATOR OUTPUT.inc\n");
  return 2;
}

}  // namespace

int main(int argc, char** argv) {
  if (argc != 4) return Usage();
  const bool layout = std::strcmp(argv[1], "--layout") == 0;
  const Calculator* c = calcfile::CalculatorById(argv[layout ? 2 : 1]);
  if (c == nullptr) return Usage();

  if (layout) {
    const std::string text = LayoutText(*c);
    if (const Status written = fileio::WriteFileAtomically(
            argv[3], reinterpret_cast<const std::uint8_t*>(text.data()), text.size());
        !written) {
      std::fprintf(stderr, "quorvane-pack-template: cannot write %s: %s\n", argv[3],
                   written.reason().c_str());
      return 1;
    }
    return 0;
  }

  std::vector<std::uint8_t> code;
  if (!ReadFile(argv[2], code)) {
    std::fprintf(stderr, "quorvane-pack-template: cannot read %s\n", argv[2]);
    return 1;
  }
  ProgramTemplate tpl;
  if (const Status built = BuildTemplate(*c, code, tpl); !built) {
    std::fprintf(stderr, "quorvane-pack-template: %s: %s\n", argv[2], built.reason().c_str());
    return 1;
  }
  if (const Status written = fileio::WriteFileAtomically(argv[3], tpl.bytes, c->fileSize);
      !written) {
    std::fprintf(stderr, "quorvane-pack-template: cannot write %s: %s\n", argv[3],
                 written.reason().c_str());
    return 1;
  }
  std::printf("%s: viewer code %zu of %zu bytes\n", argv[3], code.size(), c->codeRoom);
  return 0;
}
