#include "model_support.h"

#include <algorithm>
#include <fstream>
#include <iterator>
#include <stdexcept>

namespace ti83::testing {

std::vector<std::uint8_t> AssembledProgram(const std::string& name) {
  const std::string path = std::string(MODEL_PROGRAM_DIR) + "/" + name + ".bin";
  std::ifstream in(path, std::ios::binary);
  if (!in) throw std::runtime_error("missing test program " + path);
  return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

std::vector<std::uint8_t> HexTokens(const std::vector<std::uint8_t>& code, int bytesPerLine) {
  static const char kDigits[] = "0123456789ABCDEF";
  std::vector<std::uint8_t> tokens;
  for (std::size_t i = 0; i < code.size(); ++i) {
    if (bytesPerLine > 0 && i > 0 && i % bytesPerLine == 0) tokens.push_back(0x3F);
    tokens.push_back(kDigits[code[i] >> 4]);
    tokens.push_back(kDigits[code[i] & 15]);
  }
  for (std::uint8_t t : {0x3F, 0xD4, 0x3F, 0x30, 0x30, 0x30, 0x30, 0x3F, 0xD4}) tokens.push_back(t);
  return tokens;
}

std::vector<std::uint8_t> Tokens(const std::string& text) {
  std::vector<std::uint8_t> tokens;
  for (char c : text) {
    if (c == '\n')
      tokens.push_back(0x3F);
    else if (c == '$')
      tokens.push_back(0xD4);
    else
      tokens.push_back(static_cast<std::uint8_t>(c));
  }
  return tokens;
}

namespace {
void PutWord(std::vector<std::uint8_t>& b, std::size_t at, unsigned value) {
  b[at] = value & 0xFF;
  b[at + 1] = (value >> 8) & 0xFF;
}
}  // namespace

void FixChecksum(std::vector<std::uint8_t>& file) {
  unsigned sum = 0;
  for (std::size_t i = 0x37; i < file.size() - 2; ++i) sum += file[i];
  PutWord(file, file.size() - 2, sum & 0xFFFF);
}

std::vector<std::uint8_t> ProgramFile(const std::vector<std::uint8_t>& tokens,
                                      const std::string& name, std::uint8_t type) {
  std::vector<std::uint8_t> file(0x48 + tokens.size() + 2, 0);
  const char signature[] = "**TI83**\x1A\x0A";
  for (int i = 0; i < 10; ++i) file[i] = static_cast<std::uint8_t>(signature[i]);
  const std::string comment = "Machine model test";
  for (std::size_t i = 0; i < comment.size(); ++i) file[0x0B + i] = comment[i];
  const unsigned dataLength = static_cast<unsigned>(tokens.size()) + 2;
  PutWord(file, 0x35, static_cast<unsigned>(file.size()) - 57);
  PutWord(file, 0x37, 11);
  PutWord(file, 0x39, dataLength);
  file[0x3B] = type;
  for (std::size_t i = 0; i < name.size() && i < 8; ++i) file[0x3C + i] = name[i];
  PutWord(file, 0x44, dataLength);
  PutWord(file, 0x46, static_cast<unsigned>(tokens.size()));
  for (std::size_t i = 0; i < tokens.size(); ++i) file[0x48 + i] = tokens[i];
  FixChecksum(file);
  return file;
}

std::vector<std::uint8_t> PlusProgramFile(const std::vector<std::uint8_t>& bytes,
                                          const std::string& name, std::uint8_t type,
                                          std::uint8_t flag) {
  // The .83p layout with a 13-byte entry header: version and flag after the name.
  std::vector<std::uint8_t> file(0x4A + bytes.size() + 2, 0);
  const char signature[] = "**TI83F*\x1A\x0A";
  for (int i = 0; i < 10; ++i) file[i] = static_cast<std::uint8_t>(signature[i]);
  const std::string comment = "Machine model test";
  for (std::size_t i = 0; i < comment.size(); ++i) file[0x0B + i] = comment[i];
  const unsigned dataLength = static_cast<unsigned>(bytes.size()) + 2;
  PutWord(file, 0x35, static_cast<unsigned>(file.size()) - 57);
  PutWord(file, 0x37, 13);
  PutWord(file, 0x39, dataLength);
  file[0x3B] = type;
  for (std::size_t i = 0; i < name.size() && i < 8; ++i) file[0x3C + i] = name[i];
  file[0x44] = 0x00;  // version
  file[0x45] = flag;  // 00h RAM, 80h archive
  PutWord(file, 0x46, dataLength);
  PutWord(file, 0x48, static_cast<unsigned>(bytes.size()));
  for (std::size_t i = 0; i < bytes.size(); ++i) file[0x4A + i] = bytes[i];
  FixChecksum(file);
  return file;
}

std::vector<std::uint8_t> AsmCompiled(const std::vector<std::uint8_t>& code) {
  std::vector<std::uint8_t> bytes(code.size() + 2);
  bytes[0] = 0xBB;
  bytes[1] = 0x6D;
  std::copy(code.begin(), code.end(), bytes.begin() + 2);
  return bytes;
}

bool Contains(const std::vector<std::string>& lines, const std::string& part) {
  for (const std::string& line : lines)
    if (line.find(part) != std::string::npos) return true;
  return false;
}

}  // namespace ti83::testing
