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

ProgramTemplate MakeTemplate(const Calculator& c) {
  ProgramTemplate tpl;
  tpl.calculator = &c;
  std::uint8_t* b = tpl.bytes;
  std::memcpy(b, c.signature, sizeof c.signature);
  const char comment[] = "Quorvane test template";
  std::memcpy(b + kCommentOffset, comment, sizeof comment - 1);  // the rest stays zero
  PutWord(b, kDataSectionLengthOffset, c.dataSectionLength());
  PutWord(b, kEntryOffset, c.entryHeaderLength);
  PutWord(b, kEntryDataLengthOffset, c.dataLength());
  b[kEntryTypeOffset] = c.programType;
  std::memcpy(b + kNameOffset, kDefaultName, kMaxNameLength);
  // A longer header's version and flag bytes stay 0 (any version, in RAM).
  PutWord(b, c.entryDataLengthAgainOffset(), c.dataLength());
  PutWord(b, c.programLengthOffset(), c.programLength());
  std::memcpy(b + c.programOffset(), c.codePrefix, c.codePrefixLength);
  const std::uint8_t keyFlag = TemplateKeyFlag(c);
  if (c.form == DataForm::HexText) {
    // Program text of digits, then the ending area between token bytes: a
    // spare byte and the flag's high digit before it, a trailer after it.
    for (std::size_t n = c.codeOffset(); n < c.checksumOffset(); ++n) b[n] = '0' + n % 10;
    const std::uint8_t head[] = {0x3F, 0xD4, 0x3F};
    std::memcpy(b + c.endingFlagOffset - sizeof head, head, sizeof head);
    // The time ending with a count that no save writes (291, not a multiple
    // of 20), so that a count left alone shows.
    std::memcpy(b + c.endingFlagOffset, "10123", 5);
    const std::uint8_t trailer[] = {0x3F, 0xD4, 0x3F, 0x30, 0x30, 0x30, 0x30, 0x3F, 0xD4, 0x3F};
    std::memcpy(b + c.keyFlagOffset + 1, trailer, sizeof trailer);
  } else {
    // Code bytes that are not all zero; the planes and the count stay zero.
    for (std::size_t n = c.codeOffset(); n < c.pictureOffset(); ++n) b[n] = std::uint8_t(n % 251);
    b[c.endingFlagOffset] = 0x01;
  }
  b[c.keyFlagOffset] = keyFlag;
  StoreChecksum(tpl);
  tpl.templateKeyFlag = keyFlag;
  return tpl;
}

std::vector<std::uint8_t> TemplateBytes(const Calculator& calculator) {
  const ProgramTemplate tpl = MakeTemplate(calculator);
  return {tpl.bytes, tpl.bytes + tpl.size()};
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
