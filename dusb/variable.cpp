#include "dusb/variable.h"

namespace dusb {

FileCheck VariableOfFile(const std::uint8_t* bytes, std::size_t size, Variable& variable,
                         const calcfile::Calculator*& otherCalculator) {
  otherCalculator = nullptr;
  const calcfile::Calculator* calculator = calcfile::CalculatorOfFile(bytes, size);
  if (calculator != nullptr && calculator != &kUsbCalculator) {
    otherCalculator = calculator;
    return FileCheck::OtherCalculator;
  }
  std::optional<calcfile::ProgramVariable> read = calcfile::VariableOfFile(bytes, size);
  if (!read) return FileCheck::NotAProgramFile;
  variable = std::move(*read);
  return FileCheck::Usable;
}

}  // namespace dusb
