// The variable a program file of ours carries, as a calculator stores it,
// and the keys that run it: what every sender and every front end reads
// from a program file's bytes. The layout is the calculator row's
// (calcfile/calculator.h).
#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "calcfile/calculator.h"

namespace calcfile {

struct ProgramVariable {
  const Calculator* calculator = nullptr;  // the row the file was made for
  std::string name;
  std::uint8_t type = 0;
  // The entry's variable header as the file holds it: the data length, the
  // type, the 8-byte name and, on the TI-83 Plus family, the version and
  // flag bytes (11 or 13 bytes).
  std::vector<std::uint8_t> header;
  // The variable's data: the program's 2-byte length, then its bytes.
  std::vector<std::uint8_t> contents;
  // The size the messages quote: the program file's.
  std::size_t fileSize = 0;
};

// The calculator a program file's bytes are for, by their signature and
// size; null when they are not a program file of ours.
const Calculator* CalculatorOfFile(const std::uint8_t* bytes, std::size_t size);

// The program's name as stored in the file ("ZPICTURE"); empty when the
// bytes are too short to hold one.
std::string ProgramNameOfFile(const std::uint8_t* bytes, std::size_t size);

// The variable of a program file of ours; nothing when the bytes are not
// one, or its name is not a valid program name.
std::optional<ProgramVariable> VariableOfFile(const std::uint8_t* bytes, std::size_t size);

// The keys that run the program on its calculator: "Send(9prgmNAME" on the
// TI-83, "Asm(prgmNAME" on the TI-83 Plus family.
std::string RunKeys(const Calculator& calculator, std::string_view name);

}  // namespace calcfile
