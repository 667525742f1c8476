// Reading the template and writing program files safely.
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <atomic>
#include <cerrno>
#include <chrono>
#include <cstdio>
#include <cstring>
#include <random>
#include <set>
#include <string>

#include "calcfile/calcfile.h"

namespace calcfile {

bool LoadTemplate(const std::string& path, ProgramTemplate& tpl) {
  std::FILE* file = std::fopen(path.c_str(), "rb");
  if (file == nullptr) return false;
  // Ask for one byte more than a template has, so a longer file shows itself.
  std::uint8_t buffer[kFileSize + 1];
  const std::size_t got = std::fread(buffer, 1, sizeof buffer, file);
  const bool readError = std::ferror(file) != 0;
  std::fclose(file);
  return !readError && LoadTemplateBytes(buffer, got, tpl);
}

namespace {

// Splits "dir/name" into "dir/" (or "" for the current folder) and "name".
void SplitPath(const std::string& path, std::string& folder, std::string& base) {
  const std::size_t slash = path.rfind('/');
  if (slash == std::string::npos) {
    folder.clear();
    base = path;
  } else {
    folder = path.substr(0, slash + 1);
    base = path.substr(slash + 1);
  }
}

// Creates a new file ".<name>.<random>" beside the target. The mode 0666 is
// reduced by the umask, as for any newly created file.
int CreateTempFile(const std::string& path, std::string& tempPath) {
  std::string folder, base;
  SplitPath(path, folder, base);
  // Keep the temporary name within the usual 255-byte limit of a file name.
  if (base.size() > 200) base.resize(200);
  // A name unlikely to exist already; O_EXCL makes a clash just try again.
  static std::atomic<unsigned> counter{0};
  const auto ticks = std::chrono::steady_clock::now().time_since_epoch().count();
  std::minstd_rand names(static_cast<unsigned>(ticks) ^ (static_cast<unsigned>(::getpid()) << 16) ^
                         counter++);
  for (int attempt = 0; attempt < 100; ++attempt) {
    char suffix[16];
    std::snprintf(suffix, sizeof suffix, ".%08x", static_cast<unsigned>(names()));
    tempPath = folder + "." + base + suffix;
    const int fd = ::open(tempPath.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0666);
    if (fd >= 0 || errno != EEXIST) return fd;
  }
  return -1;
}

bool WriteAll(int fd, const std::uint8_t* data, std::size_t size) {
  while (size > 0) {
    const ssize_t n = ::write(fd, data, size);
    if (n < 0) {
      if (errno == EINTR) continue;
      return false;
    }
    if (n == 0) return false;
    data += n;
    size -= static_cast<std::size_t>(n);
  }
  return true;
}

// Creates the temporary file beside path and writes data to it, keeping the
// permission bits of a regular file it will replace. Returns the open file,
// or -1 with nothing left behind.
int StageFile(const std::string& path, const std::uint8_t* data, std::size_t size,
              std::string& tempPath) {
  if (path.empty() || path.back() == '/' || (data == nullptr && size > 0)) return -1;
  const int fd = CreateTempFile(path, tempPath);
  if (fd < 0) return -1;
  // A file that is replaced keeps its permission bits, where that is allowed.
  struct stat old {};
  if (::stat(path.c_str(), &old) == 0 && S_ISREG(old.st_mode))
    (void)::fchmod(fd, old.st_mode & 07777);
  if (!WriteAll(fd, data, size)) {
    ::close(fd);
    ::unlink(tempPath.c_str());
    return -1;
  }
  return fd;
}

// The folder of a path, "." for a bare name.
std::string FolderOf(const std::string& path) {
  const std::size_t slash = path.rfind('/');
  if (slash == std::string::npos) return ".";
  return slash == 0 ? "/" : path.substr(0, slash);
}

}  // namespace

bool WriteFileAtomically(const std::string& path, const std::uint8_t* data, std::size_t size) {
  std::string tempPath;
  const int fd = StageFile(path, data, size, tempPath);
  if (fd < 0) return false;
  bool ok = ::fsync(fd) == 0;
  ok = (::close(fd) == 0) && ok;
  ok = ok && std::rename(tempPath.c_str(), path.c_str()) == 0;
  if (!ok) ::unlink(tempPath.c_str());
  return ok;
}

FileBatch::~FileBatch() {
  for (const Staged& s : staged_) {
    ::close(s.fd);
    ::unlink(s.tempPath.c_str());
  }
}

bool FileBatch::Stage(const std::string& path, const std::uint8_t* data, std::size_t size) {
  std::string tempPath;
  const int fd = StageFile(path, data, size, tempPath);
  if (fd < 0) return false;
  staged_.push_back({path, tempPath, fd});
  return true;
}

std::vector<std::string> FileBatch::Commit() {
  // One sync for the data: fsync for a single file, else one syncfs for each
  // file system that holds a staged file.
  std::set<dev_t> synced, failedDevices;
  for (const Staged& s : staged_) {
    struct stat info {};
    const dev_t device = ::fstat(s.fd, &info) == 0 ? info.st_dev : dev_t(-1);
    if (synced.count(device) || failedDevices.count(device)) continue;
    const bool ok = staged_.size() == 1 ? ::fsync(s.fd) == 0 : ::syncfs(s.fd) == 0;
    (ok && device != dev_t(-1) ? synced : failedDevices).insert(device);
  }

  std::vector<std::string> failed;
  std::set<std::string> folders;
  for (const Staged& s : staged_) {
    struct stat info {};
    const bool isSynced = ::fstat(s.fd, &info) == 0 && synced.count(info.st_dev) > 0;
    bool ok = (::close(s.fd) == 0) && isSynced;
    ok = ok && std::rename(s.tempPath.c_str(), s.path.c_str()) == 0;
    if (ok) {
      folders.insert(FolderOf(s.path));
    } else {
      ::unlink(s.tempPath.c_str());
      failed.push_back(s.path);
    }
  }
  staged_.clear();

  // The renames themselves reach the disk with a sync of each folder. A
  // folder that cannot be synced (some file systems refuse) still holds the
  // files whole.
  for (const std::string& folder : folders) {
    const int dir = ::open(folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (dir < 0) continue;
    (void)::fsync(dir);
    ::close(dir);
  }
  return failed;
}

}  // namespace calcfile
