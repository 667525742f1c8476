// The .83p program file and the `Send(9prgm` hexadecimal decoding.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

namespace ti83 {

// The one program variable held by a .83p file.
struct ProgramVariable {
  std::string name;
  std::uint8_t type = 0;             // 05 program, 06 protected program
  std::vector<std::uint8_t> tokens;  // the program's bytes
};

// The largest file a 16-bit data section length allows: the 55-byte header,
// 65535 bytes of data and the 2-byte checksum.
inline constexpr std::size_t kMaxProgramFileBytes = 55 + 0xFFFF + 2;

// Checks the file layout: signature, the three length fields against the file
// size, the header length 11, a program type, a valid name and the checksum.
bool ParseProgramFile(const std::vector<std::uint8_t>& file, ProgramVariable* out,
                      std::string* error);

// The bytes every hexadecimal program ends with: newline, End, newline,
// "0000", newline, End.
inline constexpr std::uint8_t kHexTrailer[9] = {0x3F, 0xD4, 0x3F, 0x30, 0x30,
                                                0x30, 0x30, 0x3F, 0xD4};

// Decodes hexadecimal program text as the OS does before running it: pairs of
// digits 0-9 (30h-39h) and A-F (41h-46h) make bytes, a newline (3Fh) may stand
// only between two bytes, and decoding stops at the first End (D4h). The text
// must end with kHexTrailer. Anything else is refused with a message.
bool DecodeHexProgram(const std::vector<std::uint8_t>& tokens, std::vector<std::uint8_t>* code,
                      std::string* error);

}  // namespace ti83
