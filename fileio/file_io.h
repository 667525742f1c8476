// The host's files: a program template read from a path, and program files
// written whole or not at all (POSIX calls). Beside the platform-free core,
// which reads and writes bytes in memory only; the web page does without it.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

#include "calcfile/calcfile.h"

namespace fileio {

// Loads and checks a template: exactly the calculator's file size, starting
// with its signature. On failure says why (the file cannot be read, its size
// is wrong, or it does not begin with the signature) and leaves `tpl`
// unchanged.
[[nodiscard]] calcfile::Status LoadTemplate(const std::string& path,
                                            const calcfile::Calculator& calculator,
                                            calcfile::ProgramTemplate& tpl);

// Writes size bytes to path through a temporary file in the same folder that
// is renamed over the target only when every byte, the flush and the close
// succeeded. On failure the temporary file is removed, an existing file at
// path is left as it was, and the reason is the system's ("No space left on
// device").
// A symbolic link (even a dangling one) is followed: the file it leads to is
// replaced, through a temporary file beside that file, and the link stays.
// An existing character device or FIFO is written directly, as no rename can
// replace its contents.
[[nodiscard]] calcfile::Status WriteFileAtomically(const std::string& path,
                                                   const std::uint8_t* data, std::size_t size);

// Writes many files so that each appears whole or not at all, with one wait
// for the disk for them all. Stage writes a file's bytes to a temporary file
// beside its target; Commit syncs the staged data once (the file itself when
// there is one, else each file system holding them), then renames each
// temporary file over its target and syncs each folder. A crash before the
// renames leaves every target as it was; after them, each renamed file is
// whole. What is staged but not committed is removed on destruction.
class FileBatch {
 public:
  FileBatch() = default;
  FileBatch(const FileBatch&) = delete;
  FileBatch& operator=(const FileBatch&) = delete;
  ~FileBatch();

  // Targets are taken as WriteFileAtomically takes them: links followed, a
  // device or a FIFO written at once. When the bytes cannot be staged,
  // nothing is left behind and the reason says why.
  [[nodiscard]] calcfile::Status Stage(const std::string& path, const std::uint8_t* data,
                                       std::size_t size);
  std::size_t StagedCount() const { return staged_.size(); }

  struct Failure {
    std::string path;    // as given to Stage
    std::string reason;  // in the system's words
  };
  // Puts the staged files in place and returns those that could not be;
  // their temporary files are removed and their targets left as they were.
  std::vector<Failure> Commit();

 private:
  struct Staged {
    std::string path, target, tempPath;
    int fd;
  };
  std::vector<Staged> staged_;
};

}  // namespace fileio
