#include "ti83model/asmloader.h"

#include <cstdio>

#include "ti83model/calculator.h"
#include "ti83model/models.h"

namespace ti83 {

using calcfile::Fail;

calcfile::Result<std::vector<std::uint8_t>> DecodeAsmProgram(
    const std::vector<std::uint8_t>& tokens) {
  if (tokens.size() < 2 || tokens[0] != kAsmCompiledPrefix[0] ||
      tokens[1] != kAsmCompiledPrefix[1]) {
    char found[32] = "nothing";
    if (tokens.size() >= 2) std::snprintf(found, sizeof found, "%02X %02X", tokens[0], tokens[1]);
    std::string message =
        std::string("not a compiled assembly program: it starts with ") + found + ", not BB 6D";
    if (tokens.size() >= 2 && tokens[0] == 0xBB && tokens[1] == 0x6C)
      message += " (AsmPrgm hexadecimal text is not loaded)";
    return Fail(message);
  }
  if (tokens.size() == 2) return Fail("no code after BB 6D");
  const std::size_t room = kStackBottom - FirstMachine(ProgramForm::AsmCompiled).userMem;
  if (tokens.size() - 2 > room)
    return Fail(std::to_string(tokens.size() - 2) + " bytes of code do not fit in RAM");
  return std::vector<std::uint8_t>(tokens.begin() + 2, tokens.end());
}

}  // namespace ti83
