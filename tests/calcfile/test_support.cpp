#include "test_support.h"

#include <unistd.h>

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <iterator>
#include <stdexcept>

namespace calcfile::testing {

namespace {

void PutWord(std::uint8_t* bytes, std::size_t offset, unsigned value) {
  bytes[offset] = static_cast<std::uint8_t>(value & 0xFF);
  bytes[offset + 1] = static_cast<std::uint8_t>(value >> 8);
}

}  // namespace

ProgramTemplate MakeTemplate() {
  ProgramTemplate tpl;
  std::uint8_t* b = tpl.bytes;
  std::memcpy(b, kSignature, sizeof kSignature);
  const char comment[] = "Quorvane test template";
  std::memcpy(b + 11, comment, sizeof comment - 1);  // rest of the 42 bytes stay zero
  PutWord(b, 53, kFileSize - 57);                    // data section 55..6570: 6516
  PutWord(b, 55, 11);                                // variable header length
  PutWord(b, 57, kFileSize - 72);                    // variable data length: 6501
  b[59] = 0x05;                                      // program
  std::memcpy(b + kNameOffset, "ZPICTURE", 8);
  PutWord(b, 68, kFileSize - 72);  // variable data length again
  PutWord(b, 70, kFileSize - 74);  // program length: 6499
  // Program bytes: hexadecimal text, then the ending area and a trailer.
  for (std::size_t n = 72; n < kChecksumOffset; ++n) b[n] = '0' + n % 10;
  const std::uint8_t head[] = {0x3F, 0xD4, 0x3F};
  std::memcpy(b + 6552, head, sizeof head);
  std::memcpy(b + kEndingFlagOffset, "10000", 5);
  b[kKeyFlagOffset] = kTemplateKeyFlag;
  const std::uint8_t trailer[] = {0x3F, 0xD4, 0x3F, 0x30, 0x30, 0x30, 0x30, 0x3F, 0xD4, 0x3F};
  std::memcpy(b + 6561, trailer, sizeof trailer);
  StoreChecksum(tpl);
  tpl.templateKeyFlag = kTemplateKeyFlag;
  return tpl;
}

ProgramTemplate MakeTemplate(const Calculator& c) {
  if (&c == &kTi83) return MakeTemplate();
  ProgramTemplate tpl;
  tpl.calculator = &c;
  std::uint8_t* b = tpl.bytes;
  std::memcpy(b, c.signature, sizeof c.signature);
  PutWord(b, 53, unsigned(c.fileSize - 57));
  PutWord(b, 55, c.entryHeaderLength);
  PutWord(b, 57, unsigned(c.fileSize - 2 - c.programLengthOffset()));
  b[59] = c.programType;
  std::memcpy(b + kNameOffset, "ZPICTURE", 8);
  // Version and flag bytes: 0 (any version, in RAM).
  PutWord(b, c.entryDataLengthAgainOffset(), unsigned(c.fileSize - 2 - c.programLengthOffset()));
  PutWord(b, c.programLengthOffset(), unsigned(c.fileSize - 2 - c.programOffset()));
  // The compiled-program tokens, then code bytes that are not all zero.
  std::memcpy(b + c.programOffset(), c.codePrefix, c.codePrefixLength);
  for (std::size_t n = c.codeOffset(); n < c.pictureOffset(); ++n) b[n] = std::uint8_t(n % 251);
  b[c.endingFlagOffset] = 0x01;
  b[c.keyFlagOffset] = kTemplateKeyFlag8x;
  StoreChecksum(tpl);
  tpl.templateKeyFlag = kTemplateKeyFlag8x;
  return tpl;
}

ScratchDir::ScratchDir() {
  std::string pattern = (std::filesystem::temp_directory_path() / "quorvane-core-XXXXXX").string();
  if (::mkdtemp(pattern.data()) == nullptr) throw std::runtime_error("mkdtemp failed");
  path_ = pattern;
}

ScratchDir::~ScratchDir() {
  std::error_code ignored;
  std::filesystem::remove_all(path_, ignored);
}

std::vector<std::string> ScratchDir::entries() const {
  std::vector<std::string> names;
  for (const auto& entry : std::filesystem::directory_iterator(path_))
    names.push_back(entry.path().filename().string());
  std::sort(names.begin(), names.end());
  return names;
}

std::vector<std::uint8_t> ReadFileBytes(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

void WriteFileBytes(const std::string& path, const std::vector<std::uint8_t>& bytes) {
  std::ofstream out(path, std::ios::binary | std::ios::trunc);
  out.write(reinterpret_cast<const char*>(bytes.data()),
            static_cast<std::streamsize>(bytes.size()));
  if (!out) throw std::runtime_error("cannot write " + path);
}

}  // namespace calcfile::testing
