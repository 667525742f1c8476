#include "ti83model/programfile.h"

#include <algorithm>
#include <cstdio>
#include <iterator>

#include "ti83model/asmloader.h"
#include "ti83model/hexloader.h"
#include "ti83model/messages.h"

namespace ti83 {
namespace {

using calcfile::Fail;

// Where the fields of a file's variable entry lie. The entry begins at 37h
// with its header length; checksummed bytes run from there to the last two.
// The .8xp entry (header length 13, version and flag bytes after the name) is
// as the "TI-83+ Link Protocol Guide v1.1 - File formats" describes it; the
// .83p one as in ticalc.org's "83P file format".
// The extension, the machines that run the form and its decoding stand
// beside them, for messages and for loading. The signatures and layouts are
// written here again, apart from the core's calculator rows, on purpose: the
// model checks the files the core makes against its own reading of them.
struct Layout {
  ProgramForm form;
  const char* calculator;
  std::uint8_t signature[11];
  unsigned headerLength;  // 11 on the TI-83, 13 on the TI-83 Plus family
  const char* extension;
  const char* machines;
  calcfile::Result<std::vector<std::uint8_t>> (*decode)(const std::vector<std::uint8_t>&);
};
constexpr Layout kLayouts[] = {
    {ProgramForm::HexSend9,
     "TI-83",
     {'*', '*', 'T', 'I', '8', '3', '*', '*', 0x1A, 0x0A, 0x00},
     11,
     ".83p",
     "the TI-83",
     DecodeHexProgram},
    {ProgramForm::AsmCompiled,
     "TI-83 Plus",
     {'*', '*', 'T', 'I', '8', '3', 'F', '*', 0x1A, 0x0A, 0x00},
     13,
     ".8xp",
     "the TI-83 Plus family",
     DecodeAsmProgram},
};

const Layout& LayoutOf(ProgramForm form) {
  for (const Layout& l : kLayouts)
    if (l.form == form) return l;
  return kLayouts[0];
}
constexpr std::size_t kDataSectionLengthAt = 0x35;  // file size - 57
constexpr std::size_t kEntryAt = 0x37;              // also the first checksummed byte
constexpr std::size_t kHeaderBytes = 57;            // header, data-section length, checksum
constexpr std::uint8_t kTheta = 0x5B;

unsigned Word(const std::vector<std::uint8_t>& b, std::size_t at) {
  return b[at] | (b[at + 1] << 8);
}

bool IsNameChar(std::uint8_t c, bool first) {
  if ((c >= 'A' && c <= 'Z') || c == kTheta) return true;
  return !first && c >= '0' && c <= '9';
}

}  // namespace

const char* FormExtension(ProgramForm form) {
  return LayoutOf(form).extension;
}

const char* FormMachines(ProgramForm form) {
  return LayoutOf(form).machines;
}

calcfile::Result<std::vector<std::uint8_t>> DecodeProgram(ProgramForm form,
                                                          const std::vector<std::uint8_t>& tokens) {
  return LayoutOf(form).decode(tokens);
}

calcfile::Result<ProgramVariable> ParseProgramFile(const std::vector<std::uint8_t>& file) {
  const std::size_t size = file.size();
  const Layout* layout = nullptr;
  for (const Layout& l : kLayouts)
    if (size >= std::size(l.signature) &&
        std::equal(std::begin(l.signature), std::end(l.signature), file.begin()))
      layout = &l;
  if (layout == nullptr) {
    if (size < 11) return Fail("file too short for a TI-83 variable file");
    return Fail("not a TI-83 or TI-83 Plus program file: bad signature");
  }
  const unsigned header = layout->headerLength;
  // Fields after the name: the .8xp entry has a version and a flag byte first.
  const std::size_t nameAt = kEntryAt + 5;
  const std::size_t extraAt = nameAt + 8;
  const std::size_t dataAgainAt = kEntryAt + 2 + header;
  const std::size_t programLengthAt = dataAgainAt + 2;
  const std::size_t tokensAt = programLengthAt + 2;
  const std::string what = std::string(layout->calculator) + " variable file";

  if (size < tokensAt + 2) return Fail("file too short for a " + what);
  if (Word(file, kDataSectionLengthAt) != size - kHeaderBytes)
    return Fail("data section length " + std::to_string(Word(file, kDataSectionLengthAt)) +
                " does not match the file size (expected " + std::to_string(size - kHeaderBytes) +
                ")");
  if (Word(file, kEntryAt) != header)
    return Fail("variable header length is " + std::to_string(Word(file, kEntryAt)) + ", not " +
                std::to_string(header));
  const unsigned dataLength = Word(file, kEntryAt + 2);
  if (dataLength + header + 4 != size - kHeaderBytes)
    return Fail("variable data length " + std::to_string(dataLength) +
                " does not match the file size");
  if (Word(file, dataAgainAt) != dataLength) return Fail("the two variable data lengths differ");
  const unsigned programLength = Word(file, programLengthAt);
  if (programLength + 2 != dataLength)
    return Fail("program length " + std::to_string(programLength) +
                " does not match the variable data length");
  const std::uint8_t type = file[kEntryAt + 4];
  if (type != 0x05 && type != 0x06)
    return Fail("variable type " + Hex(type, 2) + " is not a program");

  std::string name;
  for (std::size_t i = 0; i < 8; ++i) {
    const std::uint8_t c = file[nameAt + i];
    if (c == 0) {
      if (!std::all_of(file.begin() + nameAt + i, file.begin() + nameAt + 8,
                       [](std::uint8_t b) { return b == 0; }))
        return Fail("program name is not padded with zero bytes");
      break;
    }
    if (!IsNameChar(c, name.empty()))
      return Fail("program name has the invalid character " + Hex(c, 2));
    name += c == kTheta ? '@' : static_cast<char>(c);
  }
  if (name.empty()) return Fail("program name is empty");

  bool archived = false;
  if (header == 13) {
    if (file[extraAt] != 0) return Fail("version byte is " + Hex(file[extraAt], 2) + ", not 00h");
    const std::uint8_t flag = file[extraAt + 1];
    if (flag != 0x00 && flag != 0x80)
      return Fail("flag byte is " + Hex(flag, 2) + ", neither 00h (RAM) nor 80h (archive)");
    archived = flag == 0x80;
  }

  unsigned sum = 0;
  for (std::size_t i = kEntryAt; i < size - 2; ++i) sum += file[i];
  if ((sum & 0xFFFF) != Word(file, size - 2))
    return Fail("checksum " + Hex(Word(file, size - 2), 4) + " is wrong (computed " +
                Hex(sum & 0xFFFF, 4) + ")");

  ProgramVariable variable;
  variable.form = layout->form;
  variable.name = name;
  variable.type = type;
  variable.archived = archived;
  variable.tokens.assign(file.begin() + tokensAt, file.begin() + tokensAt + programLength);
  return variable;
}

}  // namespace ti83
