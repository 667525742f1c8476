#include "same_file.h"

#include <sys/stat.h>

#include <filesystem>
#include <map>
#include <system_error>
#include <tuple>

namespace toolfiles {

namespace {

namespace fs = std::filesystem;

// The most symbolic links followed, as the kernel allows.
constexpr int kMaxLinkHops = 40;

// The path a file is (or would be) written at: absolute, symbolic links
// followed as far as they lead, and normalised.
std::string WherePathLeads(const std::string& path) {
  std::error_code ec;
  fs::path p = fs::absolute(path, ec);
  if (ec) return path;
  for (int hops = 0; hops < kMaxLinkHops && fs::is_symlink(fs::symlink_status(p, ec)); ++hops) {
    const fs::path link = fs::read_symlink(p, ec);
    if (ec) break;
    p = link.is_absolute() ? link : p.parent_path() / link;
  }
  const fs::path canonical = fs::weakly_canonical(p, ec);
  return (ec ? p : canonical).lexically_normal().string();
}

// What tells one file from another: its device and inode when it exists,
// otherwise where its path leads.
struct FileKey {
  bool exists = false;
  dev_t device = 0;
  ino_t inode = 0;
  std::string where;

  bool operator<(const FileKey& o) const {
    return std::tie(exists, device, inode, where) < std::tie(o.exists, o.device, o.inode, o.where);
  }
};

FileKey KeyOf(const std::string& path) {
  FileKey key;
  struct stat st {};
  if (::stat(path.c_str(), &st) == 0) {
    key.exists = true;
    key.device = st.st_dev;
    key.inode = st.st_ino;
  } else {
    key.where = WherePathLeads(path);
  }
  return key;
}

}  // namespace

bool SameFile(const std::string& a, const std::string& b) {
  const FileKey ka = KeyOf(a), kb = KeyOf(b);
  return !(ka < kb) && !(kb < ka);
}

calcfile::Status OutputsAreDistinct(const std::vector<RoleFile>& inputs,
                                    const std::vector<RoleFile>& outputs) {
  std::map<FileKey, const RoleFile*> seen;
  for (const RoleFile& in : inputs) seen.emplace(KeyOf(in.path), &in);
  for (const RoleFile& out : outputs) {
    const auto [at, isNew] = seen.emplace(KeyOf(out.path), &out);
    if (!isNew) {
      const RoleFile& other = *at->second;
      return calcfile::Fail(out.role + " '" + out.path + "' is the same file as " + other.role +
                            " '" + other.path + "'");
    }
  }
  return {};
}

}  // namespace toolfiles
