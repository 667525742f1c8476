// The tests' one template fixture, a valid template of each calculator built
// in code, and, for the core's tests, a scratch folder that is removed again.
// Standard C++ only: the window and converter tests write its bytes to files.
#pragma once

#include <filesystem>
#include <string>
#include <vector>

#include "calcfile/calcfile.h"

namespace calcfile::testing {

// The key flag the built template carries, which means Clear: "0" in a
// program of hexadecimal text (anything but "1" would), 00h in a compiled one
// (anything but 01h would).
inline constexpr std::uint8_t kTemplateKeyFlag = '0';
inline constexpr std::uint8_t kTemplateKeyFlag8x = 0x00;
constexpr std::uint8_t TemplateKeyFlag(const Calculator& calculator) {
  return calculator.form == DataForm::HexText ? kTemplateKeyFlag : kTemplateKeyFlag8x;
}

// A complete program file for the calculator in the layout the core patches:
// signature, comment, the standard's length fields, the program type, the
// default name, the code prefix, then program bytes in the calculator's data
// form (hexadecimal text with a short token trailer, or binary code bytes).
ProgramTemplate MakeTemplate(const Calculator& calculator);
// Its file bytes.
std::vector<std::uint8_t> TemplateBytes(const Calculator& calculator);

// A fresh, empty folder under the system's temporary folder.
class ScratchDir {
 public:
  ScratchDir();
  ~ScratchDir();
  ScratchDir(const ScratchDir&) = delete;
  ScratchDir& operator=(const ScratchDir&) = delete;

  const std::filesystem::path& path() const { return path_; }
  std::string file(const std::string& name) const { return (path_ / name).string(); }
  // Names of all entries in the folder, sorted.
  std::vector<std::string> entries() const;

 private:
  std::filesystem::path path_;
};

std::vector<std::uint8_t> ReadFileBytes(const std::string& path);
void WriteFileBytes(const std::string& path, const std::vector<std::uint8_t>& bytes);

}  // namespace calcfile::testing
