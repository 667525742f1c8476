/*
 * Reads a program file's bytes as the variable a calculator stores. The exact size and the
 * signature choose a calculator row, and that row's offsets then decide where the header and the
 * contents are cut out, so the row has to be found first.
 */
#include "calcfile/program_variable.h"

#include <cstring>

namespace calcfile {

const Calculator* CalculatorOfFile(const std::uint8_t* bytes, std::size_t size) {
  if (bytes == nullptr) return nullptr;
  // The size is compared first, so a file shorter than the row's is never read by memcmp.
  for (const Calculator* c : kCalculators)
    if (size == c->fileSize && std::memcmp(bytes, c->signature, kSignatureLength) == 0) return c;
  return nullptr;
}

std::string ProgramNameOfFile(const std::uint8_t* bytes, std::size_t size) {
  if (bytes == nullptr || size < kNameOffset + kMaxNameLength) return {};
  const char* name = reinterpret_cast<const char*>(bytes + kNameOffset);
  // A name that fills its field has no terminating zero, hence the bounded length.
  return std::string(name, strnlen(name, kMaxNameLength));
}

std::optional<ProgramVariable> VariableOfFile(const std::uint8_t* bytes, std::size_t size) {
  const Calculator* calculator = CalculatorOfFile(bytes, size);
  if (calculator == nullptr) return std::nullopt;
  ProgramVariable variable;
  variable.calculator = calculator;
  variable.name = ProgramNameOfFile(bytes, size);
  if (!IsValidProgramName(variable.name)) return std::nullopt;
  variable.type = calculator->programType;
  // The header stops before the entry's second data length, which goes into neither vector.
  variable.header.assign(bytes + kEntryDataLengthOffset,
                         bytes + calculator->entryDataLengthAgainOffset());
  variable.contents.assign(bytes + calculator->programLengthOffset(),
                           bytes + calculator->checksumOffset());
  variable.fileSize = size;
  return variable;
}

std::string RunKeys(const Calculator& calculator, std::string_view name) {
  return std::string(calculator.runCommand) + std::string(name);
}

}  // namespace calcfile
