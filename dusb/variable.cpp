#include "dusb/variable.h"

#include <cstring>

namespace dusb {
namespace {

const calcfile::Calculator* CalculatorOfFile(const std::uint8_t* bytes, std::size_t size) {
  for (const calcfile::Calculator* c : calcfile::kCalculators)
    if (size == c->fileSize && std::memcmp(bytes, c->signature, calcfile::kSignatureLength) == 0)
      return c;
  return nullptr;
}

}  // namespace

FileCheck VariableOfFile(const std::uint8_t* bytes, std::size_t size, Variable& variable,
                         const calcfile::Calculator*& otherCalculator) {
  otherCalculator = nullptr;
  const calcfile::Calculator* calculator =
      bytes != nullptr ? CalculatorOfFile(bytes, size) : nullptr;
  if (calculator == nullptr) return FileCheck::NotAProgramFile;
  if (calculator != &kUsbCalculator) {
    otherCalculator = calculator;
    return FileCheck::OtherCalculator;
  }
  const char* name = reinterpret_cast<const char*>(bytes + calcfile::kNameOffset);
  variable.name.assign(name, strnlen(name, calcfile::kMaxNameLength));
  if (!calcfile::IsValidProgramName(variable.name)) return FileCheck::NotAProgramFile;
  variable.type = calculator->programType;
  variable.contents.assign(bytes + calculator->programLengthOffset(),
                           bytes + calculator->checksumOffset());
  variable.fileSize = size;
  return FileCheck::Usable;
}

std::string RunKeys(std::string_view name) {
  return std::string(kUsbCalculator.runCommand) + std::string(name);
}

}  // namespace dusb
