// Reading the template and writing program files safely.
#include "fileio/file_io.h"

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

namespace fileio {

using calcfile::Calculator;
using calcfile::Error;
using calcfile::Fail;
using calcfile::kMaxFileSize;
using calcfile::LoadTemplateBytes;
using calcfile::ProgramTemplate;
using calcfile::Status;

namespace {

Error SystemError(int error) {
  return Error{std::strerror(error)};
}

}  // namespace

Status LoadTemplate(const std::string& path, const Calculator& calculator, ProgramTemplate& tpl) {
  std::FILE* file = std::fopen(path.c_str(), "rb");
  if (file == nullptr) return SystemError(errno);
  struct stat info {};
  if (::fstat(::fileno(file), &info) != 0 || !S_ISREG(info.st_mode)) {
    std::fclose(file);
    return Fail("not a regular file");
  }
  // Ask for one byte more than the largest template, so a longer file shows itself.
  std::uint8_t buffer[kMaxFileSize + 1];
  const std::size_t got = std::fread(buffer, 1, sizeof buffer, file);
  const int readError = std::ferror(file) != 0 ? (errno != 0 ? errno : EIO) : 0;
  std::fclose(file);
  if (readError != 0) return SystemError(readError);
  // A longer file is refused for its size, as the file system records it,
  // before any byte past the buffer would be looked at.
  if (got > kMaxFileSize)
    return LoadTemplateBytes(calculator, buffer, static_cast<std::size_t>(info.st_size), tpl);
  return LoadTemplateBytes(calculator, buffer, got, tpl);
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
    if (n == 0) {
      errno = EIO;
      return false;
    }
    data += n;
    size -= static_cast<std::size_t>(n);
  }
  return true;
}

// The most links followed before giving up, as the kernel does for a loop.
constexpr int kMaxLinkHops = 40;

// The path a chain of symbolic links ends at; the path itself when it is no
// link. The end need not exist (a dangling link names the file to create).
bool FollowLinks(const std::string& path, std::string& target) {
  target = path;
  for (int hops = 0;; ++hops) {
    struct stat st {};
    if (::lstat(target.c_str(), &st) != 0 || !S_ISLNK(st.st_mode)) return true;
    if (hops == kMaxLinkHops) {
      errno = ELOOP;
      return false;
    }
    std::string link(static_cast<std::size_t>(st.st_size > 0 ? st.st_size : 255) + 1, '\0');
    const ssize_t n = ::readlink(target.c_str(), link.data(), link.size());
    if (n < 0) return false;
    if (static_cast<std::size_t>(n) >= link.size()) {  // grew since the lstat
      errno = ENAMETOOLONG;
      return false;
    }
    link.resize(static_cast<std::size_t>(n));
    if (link.empty()) {
      errno = ENOENT;
      return false;
    }
    std::string folder, base;
    SplitPath(target, folder, base);
    target = link.front() == '/' ? link : folder + link;
  }
}

// A device or a pipe takes the bytes as they come; there is no file to swap.
bool WriteDirectly(const std::string& path, const std::uint8_t* data, std::size_t size) {
  const int fd = ::open(path.c_str(), O_WRONLY | O_CLOEXEC);
  if (fd < 0) return false;
  const bool ok = WriteAll(fd, data, size);
  const int savedErrno = errno;
  const bool closed = ::close(fd) == 0;
  if (!ok) errno = savedErrno;
  return ok && closed;
}

// Creates the temporary file beside path and writes data to it, keeping the
// permission bits of a regular file it will replace. Returns the open file,
// or -1 with errno set and nothing left behind.
int StageFile(const std::string& path, const std::uint8_t* data, std::size_t size,
              std::string& tempPath) {
  const int fd = CreateTempFile(path, tempPath);
  if (fd < 0) return -1;
  // A file that is replaced keeps its permission bits, where that is allowed.
  struct stat old {};
  if (::stat(path.c_str(), &old) == 0 && S_ISREG(old.st_mode))
    (void)::fchmod(fd, old.st_mode & 07777);
  if (!WriteAll(fd, data, size)) {
    const int savedErrno = errno;
    ::close(fd);
    ::unlink(tempPath.c_str());
    errno = savedErrno;
    return -1;
  }
  return fd;
}

bool WriteThroughTempFile(const std::string& path, const std::uint8_t* data, std::size_t size) {
  std::string tempPath;
  const int fd = StageFile(path, data, size, tempPath);
  if (fd < 0) return false;
  bool ok = ::fsync(fd) == 0;
  int savedErrno = errno;
  if (::close(fd) != 0 && ok) {
    ok = false;
    savedErrno = errno;
  }
  if (ok && std::rename(tempPath.c_str(), path.c_str()) != 0) {
    ok = false;
    savedErrno = errno;
  }
  if (!ok) {
    ::unlink(tempPath.c_str());
    errno = savedErrno;
  }
  return ok;
}

// How a path is written: the file a chain of symbolic links ends at, replaced
// through a temporary file (a regular file, or none yet), or written directly
// (a character device or a FIFO). Anything else is refused with errno set.
bool ResolveTarget(const std::string& path, const std::uint8_t* data, std::size_t size,
                   std::string& target, bool& direct) {
  if (path.empty()) {
    errno = ENOENT;
    return false;
  }
  if (path.back() == '/') {
    errno = EISDIR;
    return false;
  }
  if (data == nullptr && size > 0) {
    errno = EINVAL;
    return false;
  }
  // What the path leads to, as the system follows it (also through the links
  // of /proc, such as /dev/stdout, that name no path).
  struct stat st {};
  if (::stat(path.c_str(), &st) == 0 && !S_ISREG(st.st_mode)) {
    if (S_ISCHR(st.st_mode) || S_ISFIFO(st.st_mode)) {
      target = path;
      direct = true;
      return true;
    }
    // A folder is never replaced; a block device or a socket is never a
    // program file.
    errno = S_ISDIR(st.st_mode) ? EISDIR : EINVAL;
    return false;
  }
  // A regular file, or none yet: replaced or created where the links lead.
  direct = false;
  return FollowLinks(path, target);
}

// The folder of a path, "." for a bare name.
std::string FolderOf(const std::string& path) {
  const std::size_t slash = path.rfind('/');
  if (slash == std::string::npos) return ".";
  return slash == 0 ? "/" : path.substr(0, slash);
}

}  // namespace

Status WriteFileAtomically(const std::string& path, const std::uint8_t* data, std::size_t size) {
  std::string target;
  bool direct = false;
  if (!ResolveTarget(path, data, size, target, direct)) return SystemError(errno);
  const bool ok =
      direct ? WriteDirectly(target, data, size) : WriteThroughTempFile(target, data, size);
  if (!ok) return SystemError(errno);
  return {};
}

FileBatch::~FileBatch() {
  for (const Staged& s : staged_) {
    ::close(s.fd);
    ::unlink(s.tempPath.c_str());
  }
}

Status FileBatch::Stage(const std::string& path, const std::uint8_t* data, std::size_t size) {
  std::string target, tempPath;
  bool direct = false;
  if (!ResolveTarget(path, data, size, target, direct)) return SystemError(errno);
  // A device or a pipe has no file to swap: it takes the bytes now.
  if (direct) {
    if (!WriteDirectly(target, data, size)) return SystemError(errno);
    return {};
  }
  const int fd = StageFile(target, data, size, tempPath);
  if (fd < 0) return SystemError(errno);
  staged_.push_back({path, target, tempPath, fd});
  return {};
}

std::vector<FileBatch::Failure> FileBatch::Commit() {
  // One sync for the data: fsync for a single file, else one syncfs for each
  // file system that holds a staged file.
  std::set<dev_t> synced;
  std::vector<int> syncErrors(staged_.size(), 0);
  for (std::size_t i = 0; i < staged_.size(); ++i) {
    struct stat info {};
    if (::fstat(staged_[i].fd, &info) != 0) {
      syncErrors[i] = errno;
      continue;
    }
    if (synced.count(info.st_dev) > 0) continue;
    const bool ok =
        staged_.size() == 1 ? ::fsync(staged_[i].fd) == 0 : ::syncfs(staged_[i].fd) == 0;
    if (ok)
      synced.insert(info.st_dev);
    else
      syncErrors[i] = errno;
  }

  std::vector<Failure> failed;
  std::set<std::string> folders;
  for (std::size_t i = 0; i < staged_.size(); ++i) {
    const Staged& s = staged_[i];
    struct stat info {};
    int error = syncErrors[i];
    if (error == 0 && (::fstat(s.fd, &info) != 0 || synced.count(info.st_dev) == 0)) error = EIO;
    if (::close(s.fd) != 0 && error == 0) error = errno;
    if (error == 0 && std::rename(s.tempPath.c_str(), s.target.c_str()) != 0) error = errno;
    if (error == 0) {
      folders.insert(FolderOf(s.target));
    } else {
      ::unlink(s.tempPath.c_str());
      failed.push_back({s.path, std::strerror(error)});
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

}  // namespace fileio
