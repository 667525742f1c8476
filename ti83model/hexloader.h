// The `Send(9prgm` hexadecimal decoding of a TI-83 program.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

#include "calcfile/result.h"
#include "ti83model/programfile.h"

namespace ti83 {

// The bytes every hexadecimal program ends with: newline, End, newline,
// "0000", newline, End.
inline constexpr std::uint8_t kHexTrailer[9] = {0x3F, 0xD4, 0x3F, 0x30, 0x30,
                                                0x30, 0x30, 0x3F, 0xD4};

// Decodes hexadecimal program text as the OS does before running it: pairs of
// digits 0-9 (30h-39h) and A-F (41h-46h) make bytes, a newline (3Fh) may stand
// only between two bytes, and decoding stops at the first End (D4h). The text
// must end with kHexTrailer. Anything else is refused with a message.
calcfile::Result<std::vector<std::uint8_t>> DecodeHexProgram(
    const std::vector<std::uint8_t>& tokens);

}  // namespace ti83
