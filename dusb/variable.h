// The variable a program file carries, as the calculator stores it: its
// name, its type byte and its contents, the file's variable data (the
// program's 2-byte length, then its bytes). The layout is the calculator
// row's (calcfile/calculator.h).
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>

#include "calcfile/calculator.h"
#include "dusb/raw_packet.h"

namespace dusb {

// The calculator row a TI-84 Plus on its own USB port takes.
inline constexpr const calcfile::Calculator& kUsbCalculator = calcfile::kUsbPortCalculator;

struct Variable {
  std::string name;
  std::uint8_t type = 0;
  Bytes contents;
  // The size the messages quote: the program file's, as on the desktop.
  std::size_t fileSize = 0;
};

enum class FileCheck { Usable, NotAProgramFile, OtherCalculator };

// Reads the variable out of a program file's bytes. OtherCalculator: a
// program file of ours, but for a calculator without a USB port (its row is
// set in otherCalculator).
FileCheck VariableOfFile(const std::uint8_t* bytes, std::size_t size, Variable& variable,
                         const calcfile::Calculator*& otherCalculator);

// The keys that run the program: "Asm(prgmNAME".
std::string RunKeys(std::string_view name);

}  // namespace dusb
