// Whether an output of a command would land on one of its inputs or on
// another of its outputs, checked before anything is written.
#pragma once

#include <string>
#include <vector>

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

// The first output that is the same file as an input or as an earlier
// output. Returns false, and sets *error to a message naming both, on a clash.
bool OutputsAreDistinct(const std::vector<RoleFile>& inputs, const std::vector<RoleFile>& outputs,
                        std::string* error);

}  // namespace toolfiles
