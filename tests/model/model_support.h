// Building .83p and .8xp files around test programs for the machine model.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

namespace ti83::testing {

// The machine code of a test program assembled from programs/NAME.asm.
std::vector<std::uint8_t> AssembledProgram(const std::string& name);

// Code as hexadecimal program text: two digits a byte, a newline (3Fh) after
// every bytesPerLine bytes (none when 0), then the usual trailer.
std::vector<std::uint8_t> HexTokens(const std::vector<std::uint8_t>& code, int bytesPerLine = 16);

// Tokens written as text: '\n' stands for the newline token (3Fh), '$' for
// End (D4h); every other character is its own code.
std::vector<std::uint8_t> Tokens(const std::string& text);

// A valid .83p file holding one program with these tokens.
std::vector<std::uint8_t> ProgramFile(const std::vector<std::uint8_t>& tokens,
                                      const std::string& name = "TEST", std::uint8_t type = 0x05);

// A valid .8xp file holding one program with these bytes (for a compiled
// program: BB 6D, then the code).
std::vector<std::uint8_t> PlusProgramFile(const std::vector<std::uint8_t>& bytes,
                                          const std::string& name = "TEST",
                                          std::uint8_t type = 0x05, std::uint8_t flag = 0x00);

// The bytes of a compiled TI-83 Plus program: BB 6D, then the code.
std::vector<std::uint8_t> AsmCompiled(const std::vector<std::uint8_t>& code);

// Recomputes the checksum after a test changed the file.
void FixChecksum(std::vector<std::uint8_t>& file);

// Whether one of the lines (a run's exit-state problems) holds the part.
bool Contains(const std::vector<std::string>& lines, const std::string& part);

}  // namespace ti83::testing
