// The `Asm(prgm` loading of a TI-83 Plus family program: the program's bytes
// begin with the tokens BB 6D (t2ByteTok, tAsmCmp) that mark compiled machine
// code; the OS copies the bytes after them to userMem (9D95h) and CALLs it.
// Programs are assembled for 9D95h with BB 6D just before it (".org
// userMem-2", "db $BB,$6D" in published sources; TI-83 Plus developer guide).
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "calcfile/result.h"

namespace ti83 {

inline constexpr std::uint8_t kAsmCompiledPrefix[2] = {0xBB, 0x6D};

// Takes the machine code from a program's bytes. Refuses, with a message, a
// program without the BB 6D prefix (a TI-BASIC program, or the typed-in
// AsmPrgm form BB 6C that holds hexadecimal text), one with no code, and one
// whose code does not fit between userMem and the stack.
calcfile::Result<std::vector<std::uint8_t>> DecodeAsmProgram(
    const std::vector<std::uint8_t>& tokens);

}  // namespace ti83
