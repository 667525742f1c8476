// Helpers shared by the core's tests: a valid template built in code and a
// scratch folder that is removed again.
#pragma once

#include <filesystem>
#include <string>
#include <vector>

#include "calcfile/calcfile.h"

namespace calcfile::testing {

// The key flag the built template carries (any byte but "1" means Clear).
inline constexpr std::uint8_t kTemplateKeyFlag = '0';

// A complete 6573-byte TI-83 program file in the layout the core patches:
// signature, comment, the standard's length fields, type 05, a name and
// program bytes of plain hexadecimal text with a short token trailer.
ProgramTemplate MakeTemplate();

// The TI-83 Plus family's key flag in the built template (anything but 01h
// means Clear).
inline constexpr std::uint8_t kTemplateKeyFlag8x = 0x00;

// A complete program file for the calculator in the layout the core patches,
// the TI-83's as above, the TI-83 Plus's with the tokens BB 6D and binary
// code bytes before the planes.
ProgramTemplate MakeTemplate(const Calculator& calculator);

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
