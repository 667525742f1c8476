#include "ti83model/hexloader.h"

#include <algorithm>
#include <cstdio>

#include "ti83model/calculator.h"
#include "ti83model/messages.h"
#include "ti83model/models.h"

namespace ti83 {
namespace {

using calcfile::Fail;

constexpr std::uint8_t kNewline = 0x3F;
constexpr std::uint8_t kEnd = 0xD4;
// Room for code between user memory and the bottom of the stack.
const std::size_t kMaxCode = kStackBottom - FirstMachine(ProgramForm::HexSend9).userMem;

int DigitValue(std::uint8_t token) {
  if (token >= 0x30 && token <= 0x39) return token - 0x30;
  if (token >= 0x41 && token <= 0x46) return token - 0x41 + 10;
  return -1;
}

}  // namespace

calcfile::Result<std::vector<std::uint8_t>> DecodeHexProgram(
    const std::vector<std::uint8_t>& tokens) {
  const std::size_t n = tokens.size();
  if (n < std::size(kHexTrailer) ||
      !std::equal(std::begin(kHexTrailer), std::end(kHexTrailer), tokens.end() - 9))
    return Fail("program does not end with the trailer 3F D4 3F 30 30 30 30 3F D4");

  std::vector<std::uint8_t> bytes;
  int high = -1;  // the first digit of a byte, while its second is awaited
  for (std::size_t i = 0; i < n; ++i) {
    const std::uint8_t token = tokens[i];
    if (token == kEnd) {
      if (high >= 0)
        return Fail("odd number of hex digits before the End at token " + std::to_string(i));
      if (bytes.empty()) return Fail("no code before the first End");
      if (bytes.size() > kMaxCode)
        return Fail(std::to_string(bytes.size()) + " bytes of code do not fit in RAM");
      return bytes;
    }
    if (token == kNewline) {
      if (high >= 0) return Fail("a newline splits a byte at token " + std::to_string(i));
      continue;
    }
    const int digit = DigitValue(token);
    if (digit < 0) return Fail("bad token " + Hex(token, 2) + " at token " + std::to_string(i));
    if (high < 0) {
      high = digit;
    } else {
      bytes.push_back(static_cast<std::uint8_t>(high * 16 + digit));
      high = -1;
    }
  }
  return Fail("no End token");  // unreachable: the trailer holds one
}

}  // namespace ti83
