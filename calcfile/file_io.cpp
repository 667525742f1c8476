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
#include <string>

#include "calcfile/calcfile.h"

namespace calcfile {

bool LoadTemplate(const std::string& path, const Calculator& calculator, ProgramTemplate& tpl) {
  std::FILE* file = std::fopen(path.c_str(), "rb");
  if (file == nullptr) return false;
  // Ask for one byte more than the largest template, so a longer file shows itself.
  std::uint8_t buffer[kMaxFileSize + 1];
  const std::size_t got = std::fread(buffer, 1, sizeof buffer, file);
  const bool readError = std::ferror(file) != 0;
  std::fclose(file);
  return !readError && LoadTemplateBytes(calculator, buffer, got, tpl);
}

bool LoadTemplate(const std::string& path, ProgramTemplate& tpl) {
  return LoadTemplate(path, kTi83, tpl);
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

}  // namespace

bool WriteFileAtomically(const std::string& path, const std::uint8_t* data, std::size_t size) {
  if (path.empty() || path.back() == '/' || (data == nullptr && size > 0)) return false;
  std::string tempPath;
  const int fd = CreateTempFile(path, tempPath);
  if (fd < 0) return false;

  // A file that is replaced keeps its permission bits, where that is allowed.
  struct stat old {};
  if (::stat(path.c_str(), &old) == 0 && S_ISREG(old.st_mode))
    (void)::fchmod(fd, old.st_mode & 07777);
  bool ok = WriteAll(fd, data, size);
  ok = ok && ::fsync(fd) == 0;
  ok = (::close(fd) == 0) && ok;
  ok = ok && std::rename(tempPath.c_str(), path.c_str()) == 0;
  if (!ok) ::unlink(tempPath.c_str());
  return ok;
}

}  // namespace calcfile
