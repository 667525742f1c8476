#include "ti83model/hexloader.h"

#include <algorithm>
#include <cstdio>

namespace ti83 {
namespace {

constexpr std::uint8_t kSignature[11] = {'*', '*', 'T', 'I', '8', '3', '*', '*', 0x1A, 0x0A, 0x00};
constexpr std::size_t kDataStart = 0x37;  // first byte the checksum covers
constexpr std::size_t kTokensStart = 0x48;
constexpr std::uint8_t kNewline = 0x3F;
constexpr std::uint8_t kEnd = 0xD4;
constexpr std::uint8_t kTheta = 0x5B;
// Room for code between user memory (9327h) and the bottom of the stack (FE6Fh).
constexpr std::size_t kMaxCode = 0xFE6F - 0x9327;

unsigned Word(const std::vector<std::uint8_t>& b, std::size_t at) {
  return b[at] | (b[at + 1] << 8);
}

bool Fail(std::string* error, const std::string& message) {
  if (error) *error = message;
  return false;
}

std::string Hex(unsigned value, int digits) {
  char text[16];
  std::snprintf(text, sizeof text, "%0*Xh", digits, value);
  return text;
}

int DigitValue(std::uint8_t token) {
  if (token >= 0x30 && token <= 0x39) return token - 0x30;
  if (token >= 0x41 && token <= 0x46) return token - 0x41 + 10;
  return -1;
}

bool IsNameChar(std::uint8_t c, bool first) {
  if ((c >= 'A' && c <= 'Z') || c == kTheta) return true;
  return !first && c >= '0' && c <= '9';
}

}  // namespace

bool ParseProgramFile(const std::vector<std::uint8_t>& file, ProgramVariable* out,
                      std::string* error) {
  const std::size_t size = file.size();
  if (size < kTokensStart + 2) return Fail(error, "file too short for a TI-83 variable file");
  if (!std::equal(std::begin(kSignature), std::end(kSignature), file.begin()))
    return Fail(error, "not a TI-83 file: bad signature");
  if (Word(file, 0x35) != size - 57)
    return Fail(error, "data section length " + std::to_string(Word(file, 0x35)) +
                           " does not match the file size (expected " + std::to_string(size - 57) +
                           ")");
  if (Word(file, 0x37) != 11)
    return Fail(error,
                "variable header length is " + std::to_string(Word(file, 0x37)) + ", not 11");
  const unsigned dataLength = Word(file, 0x39);
  if (dataLength + 15 != size - 57)
    return Fail(error, "variable data length " + std::to_string(dataLength) +
                           " does not match the file size");
  if (Word(file, 0x44) != dataLength) return Fail(error, "the two variable data lengths differ");
  const unsigned programLength = Word(file, 0x46);
  if (programLength + 2 != dataLength)
    return Fail(error, "program length " + std::to_string(programLength) +
                           " does not match the variable data length");
  const std::uint8_t type = file[0x3B];
  if (type != 0x05 && type != 0x06)
    return Fail(error, "variable type " + Hex(type, 2) + " is not a program");

  std::string name;
  for (std::size_t i = 0; i < 8; ++i) {
    const std::uint8_t c = file[0x3C + i];
    if (c == 0) {
      if (!std::all_of(file.begin() + 0x3C + i, file.begin() + 0x44,
                       [](std::uint8_t b) { return b == 0; }))
        return Fail(error, "program name is not padded with zero bytes");
      break;
    }
    if (!IsNameChar(c, name.empty()))
      return Fail(error, "program name has the invalid character " + Hex(c, 2));
    name += c == kTheta ? '@' : static_cast<char>(c);
  }
  if (name.empty()) return Fail(error, "program name is empty");

  unsigned sum = 0;
  for (std::size_t i = kDataStart; i < size - 2; ++i) sum += file[i];
  if ((sum & 0xFFFF) != Word(file, size - 2))
    return Fail(error, "checksum " + Hex(Word(file, size - 2), 4) + " is wrong (computed " +
                           Hex(sum & 0xFFFF, 4) + ")");

  out->name = name;
  out->type = type;
  out->tokens.assign(file.begin() + kTokensStart, file.begin() + kTokensStart + programLength);
  return true;
}

bool DecodeHexProgram(const std::vector<std::uint8_t>& tokens, std::vector<std::uint8_t>* code,
                      std::string* error) {
  const std::size_t n = tokens.size();
  if (n < std::size(kHexTrailer) ||
      !std::equal(std::begin(kHexTrailer), std::end(kHexTrailer), tokens.end() - 9))
    return Fail(error, "program does not end with the trailer 3F D4 3F 30 30 30 30 3F D4");

  std::vector<std::uint8_t> bytes;
  int high = -1;  // the first digit of a byte, while its second is awaited
  for (std::size_t i = 0; i < n; ++i) {
    const std::uint8_t token = tokens[i];
    if (token == kEnd) {
      if (high >= 0)
        return Fail(error, "odd number of hex digits before the End at token " + std::to_string(i));
      if (bytes.empty()) return Fail(error, "no code before the first End");
      if (bytes.size() > kMaxCode)
        return Fail(error, std::to_string(bytes.size()) + " bytes of code do not fit in RAM");
      *code = std::move(bytes);
      return true;
    }
    if (token == kNewline) {
      if (high >= 0) return Fail(error, "a newline splits a byte at token " + std::to_string(i));
      continue;
    }
    const int digit = DigitValue(token);
    if (digit < 0)
      return Fail(error, "bad token " + Hex(token, 2) + " at token " + std::to_string(i));
    if (high < 0) {
      high = digit;
    } else {
      bytes.push_back(static_cast<std::uint8_t>(high * 16 + digit));
      high = -1;
    }
  }
  return Fail(error, "no End token");  // unreachable: the trailer holds one
}

}  // namespace ti83
