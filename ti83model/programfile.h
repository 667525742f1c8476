// The program variable files sent to a calculator: .83p for the TI-83 and
// .8xp for the TI-83 Plus family. Both hold one variable entry after a 55-byte
// header; the .8xp entry has two more bytes (version and archive flag).
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

#include "calcfile/result.h"
#include "ti83model/models.h"

namespace ti83 {

// The one program variable held by a program file.
struct ProgramVariable {
  ProgramForm form = ProgramForm::HexSend9;  // .83p: HexSend9, .8xp: AsmCompiled
  std::string name;
  std::uint8_t type = 0;             // 05 program, 06 protected program
  bool archived = false;             // .8xp flag byte 80h
  std::vector<std::uint8_t> tokens;  // the program's bytes
};

// The largest file a 16-bit data section length allows: the 55-byte header,
// 65535 bytes of data and the 2-byte checksum.
inline constexpr std::size_t kMaxProgramFileBytes = 55 + 0xFFFF + 2;

// A form's file extension (".83p", ".8xp") and the machines that run it
// ("the TI-83", "the TI-83 Plus family"), for messages.
const char* FormExtension(ProgramForm form);
const char* FormMachines(ProgramForm form);

// Takes the machine code from a program's bytes as the OS does for the form:
// DecodeHexProgram or DecodeAsmProgram.
calcfile::Result<std::vector<std::uint8_t>> DecodeProgram(ProgramForm form,
                                                          const std::vector<std::uint8_t>& tokens);

// Checks the file layout: signature ("**TI83**" or "**TI83F*", then 1A 0A
// 00), the length fields against the file size, the entry header length (11
// or 13), a program type, a valid name, the .8xp version and flag bytes, and
// the checksum, and takes the program variable; or says what is wrong.
calcfile::Result<ProgramVariable> ParseProgramFile(const std::vector<std::uint8_t>& file);

}  // namespace ti83
