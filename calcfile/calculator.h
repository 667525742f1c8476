// The calculators a program file can be made for, each described by one
// value: the file's signature and header layout, its extension, the template
// it patches, where the code and the tool's regions lie, and how the desktop
// tool's save dialog names its files. Everything that writes, checks or packs
// a program file, or offers a choice of calculator, takes these facts from
// here: a new calculator is a new row below, added to kCalculators.
#pragma once

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <iterator>
#include <string_view>

namespace calcfile {

// The screen every calculator of the family has, and the picture the
// programs show on it: four bit planes of the screen, 8 pixels a byte.
inline constexpr int kScreenWidth = 96;
inline constexpr int kScreenHeight = 64;
inline constexpr int kPlaneBytes = kScreenWidth / 8 * kScreenHeight;  // 768
inline constexpr int kPlaneCount = 4;

// 1 to 8 characters, the first A-Z, the rest A-Z or 0-9.
bool IsValidProgramName(std::string_view name);

// What every front end says when a name fails that rule, and when a program
// is asked for before any picture is open.
inline constexpr char kInvalidNameMessage[] = "Invalid name";
inline constexpr char kNoImageLoadedMessage[] = "No image loaded";

inline constexpr int kMaxNameLength = 8;
inline constexpr int kCountsPerSecond = 20;

// The settings every calculator's program takes, with the values a fresh
// start of the tools shows.
inline constexpr int kMaxSeconds = 60;     // the Time bar's range, 0..60
inline constexpr int kMaxThreshold = 767;  // a bar's range, 0..767 (3 x 255 + 2)
inline constexpr char kDefaultName[] = "ZPICTURE";
inline constexpr int kDefaultSeconds = 10;
// The thresholds the Default button restores, TBar1..TBar4.
inline constexpr int kDefaultThresholds[4] = {150, 300, 450, 600};

// How the program carries its picture and ending settings.
enum class DataForm : std::uint8_t {
  // Hexadecimal text that the calculator decodes when it runs the program:
  // two upper-case digits a byte, a 16-bit count high digit first, flags as
  // the characters "1" and "0".
  HexText,
  // Plain bytes of a compiled program: the count little-endian, flags 01h/00h.
  Binary,
};

// The header of a TI link variable file holding one variable. Common to both
// families (TI-83 Link Guide and TI-83+ Link Protocol Guide v1.1, "File
// formats"): an 11-byte signature, a 42-byte comment, the data section's
// length (file size - 57), then the variable entry at 55. The entry starts
// with the length of its header (11 on the TI-83, 13 on the TI-83 Plus, whose
// entry adds a version byte and a flag byte, 00h for RAM), the data length,
// the type and the 8-byte name; the data length follows again, then the data:
// the program's own 2-byte length and its bytes. The file ends with the sum of
// the data section's bytes (55 up to the checksum) modulo 65536, low byte first.
inline constexpr std::size_t kSignatureLength = 11;
inline constexpr std::size_t kCommentOffset = 11;
inline constexpr std::size_t kCommentLength = 42;
inline constexpr std::size_t kDataSectionLengthOffset = 53;
inline constexpr std::size_t kEntryOffset = 55;  // the data section starts here
inline constexpr std::size_t kEntryDataLengthOffset = 57;
inline constexpr std::size_t kEntryTypeOffset = 59;
inline constexpr std::size_t kNameOffset = 60;
inline constexpr std::size_t kChecksumFirst = kEntryOffset;
inline constexpr std::size_t kChecksumSize = 2;

struct Calculator {
  std::string_view id;            // on the command line: "ti83", "ti83plus"
  std::string_view models;        // for people: "TI-83"
  std::string_view extension;     // without the dot
  std::string_view fileKind;      // the save dialog's name for its files
  std::string_view runCommand;    // how the program is started: "Send(9prgm" NAME
  std::string_view templateName;  // the data file the tool patches
  std::uint8_t signature[kSignatureLength];
  std::uint16_t entryHeaderLength;  // 11, or 13 with the version and flag bytes
  std::uint8_t programType;         // 05h program, 06h protected program
  // The program bytes in front of the code: the compiled-program token pair
  // BB 6D on the TI-83 Plus, nothing on the TI-83.
  std::uint8_t codePrefix[2];
  std::size_t codePrefixLength;
  std::uint16_t loadAddress;  // where the calculator puts the code's first byte
  std::size_t codeRoom;       // code bytes before the picture (decoded bytes)
  DataForm form;
  std::size_t fileSize;

  // ---- Derived layout ----
  constexpr std::size_t bytesPerValue() const { return form == DataForm::HexText ? 2 : 1; }
  constexpr std::size_t entryDataLengthAgainOffset() const {
    return kEntryDataLengthOffset + entryHeaderLength;
  }
  constexpr std::size_t programLengthOffset() const { return entryDataLengthAgainOffset() + 2; }
  constexpr std::size_t programOffset() const { return programLengthOffset() + 2; }
  constexpr std::size_t codeOffset() const { return programOffset() + codePrefixLength; }
  constexpr std::size_t pictureOffset() const { return codeOffset() + codeRoom * bytesPerValue(); }
  // One plane in the file: 768 bytes, as text or plain.
  constexpr std::size_t planeLength() const { return kPlaneBytes * bytesPerValue(); }
  constexpr std::size_t pictureEnd() const { return pictureOffset() + kPlaneCount * planeLength(); }
  constexpr std::size_t checksumOffset() const { return fileSize - kChecksumSize; }
  constexpr std::size_t checksumLast() const { return checksumOffset() - 1; }
  // Where the planes and the settings lie once the calculator has the code.
  constexpr std::uint16_t planesAddress() const {
    return static_cast<std::uint16_t>(loadAddress + codeRoom);
  }
  constexpr std::uint16_t dataLength() const {
    return static_cast<std::uint16_t>(checksumOffset() - programLengthOffset());
  }
  constexpr std::uint16_t programLength() const {
    return static_cast<std::uint16_t>(checksumOffset() - programOffset());
  }
  constexpr std::uint16_t dataSectionLength() const {
    return static_cast<std::uint16_t>(checksumOffset() - kEntryOffset);
  }

  // The ending settings, which follow the picture.
  std::size_t endingFlagOffset;
  std::size_t timeCountOffset;
  std::size_t keyFlagOffset;

  // Whether members of this row have a USB port of their own on which they
  // take the program over TI's USB protocol (the TI-84 Plus and its Silver
  // Edition); the others are reached through a link cable only.
  bool ownUsbPort;
};

// The original TI-83, running the program with Send(9prgmNAME: the program is
// hexadecimal text that the OS decodes to 9327h and runs. Its picture and
// ending settings are text too; a spare byte of text, the ending flag's high
// digit and the key flag's low digit lie around the tool's single characters.
inline constexpr Calculator kTi83 = {
    .id = "ti83",
    .models = "TI-83",
    .extension = "83p",
    .fileKind = "Ti83 program files",
    .runCommand = "Send(9prgm",
    .templateName = "config.dat",
    .signature = {'*', '*', 'T', 'I', '8', '3', '*', '*', 0x1A, 0x0A, 0x00},
    .entryHeaderLength = 11,
    .programType = 0x05,
    .codePrefix = {0, 0},
    .codePrefixLength = 0,
    .loadAddress = 0x9327,
    .codeRoom = 168,
    .form = DataForm::HexText,
    .fileSize = 6573,
    .endingFlagOffset = 6555,
    .timeCountOffset = 6556,
    .keyFlagOffset = 6560,
    .ownUsbPort = false,
};

// The TI-83 Plus, TI-83 Plus Silver Edition, TI-84 Plus and TI-84 Plus Silver
// Edition, running the program with Asm(prgmNAME: a compiled program starts
// with the tokens BB 6D, and the OS copies the bytes after them to userMem,
// 9D95h (TI-83 Plus developer guide; WikiTI "83Plus:OS:Assembly programs").
// The planes and the settings are plain bytes after the code; the program is
// protected (06h), as compiled programs are, so the editor does not open it.
inline constexpr Calculator kTi83Plus = {
    .id = "ti83plus",
    .models = "TI-83 Plus/TI-84 Plus",
    .extension = "8xp",
    .fileKind = "TI-83 Plus/TI-84 Plus program files (*.8xp)",
    .runCommand = "Asm(prgm",
    .templateName = "config8x.dat",
    .signature = {'*', '*', 'T', 'I', '8', '3', 'F', '*', 0x1A, 0x0A, 0x00},
    .entryHeaderLength = 13,
    .programType = 0x06,
    .codePrefix = {0xBB, 0x6D},
    .codePrefixLength = 2,
    .loadAddress = 0x9D95,
    .codeRoom = 320,
    .form = DataForm::Binary,
    .fileSize = 3474,
    .endingFlagOffset = 3468,
    .timeCountOffset = 3469,
    .keyFlagOffset = 3471,
    .ownUsbPort = true,
};

// Every calculator, in the order the tools offer them. The first is the
// default: the desktop tool's first save filter, whose template it loads at
// start-up, and the converter's choice when nothing names one.
inline constexpr const Calculator* kCalculators[] = {&kTi83, &kTi83Plus};
inline constexpr std::size_t kCalculatorCount = std::size(kCalculators);
inline constexpr const Calculator& kDefaultCalculator = *kCalculators[0];

// The row whose programs a calculator on its own USB port takes.
inline constexpr const Calculator& kUsbPortCalculator = []() -> const Calculator& {
  for (const Calculator* c : kCalculators)
    if (c->ownUsbPort) return *c;
  return *kCalculators[0];
}();
static_assert(kUsbPortCalculator.ownUsbPort, "one calculator row takes programs over USB");

inline constexpr std::size_t kMaxFileSize = [] {
  std::size_t largest = 0;
  for (const Calculator* c : kCalculators) largest = std::max(largest, c->fileSize);
  return largest;
}();

// The calculator with this id or this extension (no dot, any case), or null.
const Calculator* CalculatorById(std::string_view id);
const Calculator* CalculatorByExtension(std::string_view extension);
// The calculator's place in kCalculators.
std::size_t CalculatorIndex(const Calculator& calculator);

// The layout's own consistency, checked when this header is compiled.
constexpr bool IsConsistent(const Calculator& c) {
  const std::size_t hexGap = c.form == DataForm::HexText ? 3 : 0;  // spare byte and high digit
  const std::size_t countLength = c.form == DataForm::HexText ? 4 : 2;
  return (c.entryHeaderLength == 11 || c.entryHeaderLength == 13) &&
         c.endingFlagOffset == c.pictureEnd() + hexGap &&
         c.timeCountOffset == c.endingFlagOffset + 1 &&
         c.keyFlagOffset == c.timeCountOffset + countLength &&
         c.keyFlagOffset < c.checksumOffset() && c.fileSize <= kMaxFileSize &&
         std::size_t{c.loadAddress} + c.codeRoom + kPlaneCount * kPlaneBytes <= 0x10000;
}
static_assert(std::all_of(std::begin(kCalculators), std::end(kCalculators),
                          [](const Calculator* c) { return IsConsistent(*c); }));
static_assert(kTi83.pictureOffset() == 408 && kTi83.checksumOffset() == 6571);
static_assert(kTi83Plus.pictureOffset() == 396 && kTi83Plus.checksumOffset() == 3472);
// The TI-83 Plus file ends with the settings: no program text after them.
static_assert(kTi83Plus.keyFlagOffset + 1 == kTi83Plus.checksumOffset());

}  // namespace calcfile
