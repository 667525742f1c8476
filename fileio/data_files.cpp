// The data file lookup.
#include "fileio/data_files.h"

#include <sys/stat.h>
#include <unistd.h>

#include <cstdlib>

namespace fileio {

namespace {

std::string Variable(const char* name) {
  const char* value = std::getenv(name);
  return value != nullptr ? value : "";
}

bool IsRegularFile(const std::string& path) {
  struct stat info {};
  return ::stat(path.c_str(), &info) == 0 && S_ISREG(info.st_mode);
}

std::string Joined(const std::string& folder, const std::string& name) {
  if (folder.empty() || folder.back() == '/') return folder + name;
  return folder + "/" + name;
}

}  // namespace

DataLookupEnvironment CurrentDataLookupEnvironment() {
  return {Variable("XDG_CONFIG_HOME"), Variable("HOME"), Variable("XDG_DATA_DIRS")};
}

std::vector<std::string> DataFolders(const std::string& executableFolder,
                                     const DataLookupEnvironment& environment) {
  std::vector<std::string> folders;
  // A relative XDG path is invalid and ignored, as the base directory rules say.
  if (!environment.xdgConfigHome.empty() && environment.xdgConfigHome.front() == '/')
    folders.push_back(Joined(environment.xdgConfigHome, "Quorvane"));
  else if (!environment.home.empty())
    folders.push_back(Joined(environment.home, ".config/Quorvane"));

  if (!executableFolder.empty()) {
    folders.push_back(executableFolder);
    folders.push_back(Joined(executableFolder, "../share/quorvane"));
  }

  const std::string dataDirs =
      environment.xdgDataDirs.empty() ? "/usr/local/share:/usr/share" : environment.xdgDataDirs;
  std::size_t start = 0;
  while (start <= dataDirs.size()) {
    std::size_t end = dataDirs.find(':', start);
    if (end == std::string::npos) end = dataDirs.size();
    const std::string dir = dataDirs.substr(start, end - start);
    if (!dir.empty() && dir.front() == '/') folders.push_back(Joined(dir, "quorvane"));
    start = end + 1;
  }
  return folders;
}

std::string ExecutableFolder() {
  char buffer[4096];
  const ssize_t n = ::readlink("/proc/self/exe", buffer, sizeof buffer - 1);
  if (n <= 0) return "";
  const std::string path(buffer, static_cast<std::size_t>(n));
  const std::size_t slash = path.rfind('/');
  return slash == std::string::npos ? "" : path.substr(0, slash == 0 ? 1 : slash);
}

std::string FindDataFile(const std::string& name, const std::vector<std::string>& folders) {
  for (const std::string& folder : folders) {
    const std::string path = Joined(folder, name);
    if (IsRegularFile(path)) return path;
  }
  return "";
}

std::string FindDataFile(const std::string& name) {
  return FindDataFile(name, DataFolders(ExecutableFolder(), CurrentDataLookupEnvironment()));
}

}  // namespace fileio
