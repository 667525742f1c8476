#include "same_file.h"

#include <sys/stat.h>

#include <filesystem>
#include <system_error>

namespace toolfiles {

namespace {

namespace fs = std::filesystem;

// The path a file is (or would be) written at: absolute, symbolic links
// followed as far as they lead, and normalised.
std::string WherePathLeads(const std::string& path) {
  std::error_code ec;
  fs::path p = fs::absolute(path, ec);
  if (ec) return path;
  for (int hops = 0; hops < 40 && fs::is_symlink(fs::symlink_status(p, ec)); ++hops) {
    const fs::path link = fs::read_symlink(p, ec);
    if (ec) break;
    p = link.is_absolute() ? link : p.parent_path() / link;
  }
  const fs::path canonical = fs::weakly_canonical(p, ec);
  return (ec ? p : canonical).lexically_normal().string();
}

}  // namespace

bool SameFile(const std::string& a, const std::string& b) {
  struct stat sa {
  }, sb{};
  const bool aExists = ::stat(a.c_str(), &sa) == 0;
  const bool bExists = ::stat(b.c_str(), &sb) == 0;
  if (aExists && bExists) return sa.st_dev == sb.st_dev && sa.st_ino == sb.st_ino;
  if (aExists != bExists) return false;
  return WherePathLeads(a) == WherePathLeads(b);
}

bool OutputsAreDistinct(const std::vector<RoleFile>& inputs, const std::vector<RoleFile>& outputs,
                        std::string* error) {
  for (std::size_t i = 0; i < outputs.size(); ++i) {
    const RoleFile& out = outputs[i];
    auto clash = [&](const RoleFile& other) {
      *error = out.role + " '" + out.path + "' is the same file as " + other.role + " '" +
               other.path + "'";
      return false;
    };
    for (const RoleFile& in : inputs)
      if (SameFile(out.path, in.path)) return clash(in);
    for (std::size_t j = 0; j < i; ++j)
      if (SameFile(out.path, outputs[j].path)) return clash(outputs[j]);
  }
  return true;
}

}  // namespace toolfiles
