// The variable a program file carries, for a TI-84 Plus on its own USB
// port: calcfile's reading of the file (calcfile/program_variable.h), and
// the check that the file is for the calculator row such a calculator
// takes.
#pragma once

#include <cstddef>
#include <cstdint>

#include "calcfile/calculator.h"
#include "calcfile/program_variable.h"

namespace dusb {

// The calculator row a TI-84 Plus on its own USB port takes.
inline constexpr const calcfile::Calculator& kUsbCalculator = calcfile::kUsbPortCalculator;

using Variable = calcfile::ProgramVariable;

enum class FileCheck { Usable, NotAProgramFile, OtherCalculator };

// Reads the variable out of a program file's bytes. OtherCalculator: a
// program file of ours, but for a calculator without a USB port (its row is
// set in otherCalculator).
FileCheck VariableOfFile(const std::uint8_t* bytes, std::size_t size, Variable& variable,
                         const calcfile::Calculator*& otherCalculator);

}  // namespace dusb
