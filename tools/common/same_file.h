// Whether an output of a command would land on one of its inputs or on
// another of its outputs, checked before anything is written.
#pragma once

#include <string>
#include <vector>

#include "calcfile/result.h"

namespace toolfiles {

// Whether two paths (bytes, as given on the command line) name one file: the
// same device and inode when both exist, otherwise the same absolute path
// once symbolic links are followed and "." and ".." are taken out.
bool SameFile(const std::string& a, const std::string& b);

// A file of the command line and what it is for ("the picture", "--preview").
struct RoleFile {
  std::string role;
  std::string path;
};

// Refuses an output that is the same file as an input or as another output,
// with a message naming both. Each file is looked at once, so a batch of
// thousands stays quick.
calcfile::Status OutputsAreDistinct(const std::vector<RoleFile>& inputs,
                                    const std::vector<RoleFile>& outputs);

}  // namespace toolfiles
