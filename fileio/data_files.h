// Where the tools find their data files (the calculators' templates,
// "help.HLP"), from the executable's place and the XDG folders; shared by
// the desktop tool and the command-line tools.
#pragma once

#include <string>
#include <vector>

namespace fileio {

// The environment variables the lookup reads; filled from the process
// environment by DataLookupEnvironment().
struct DataLookupEnvironment {
  std::string xdgConfigHome;  // empty: unset
  std::string home;
  std::string xdgDataDirs;  // colon-separated; empty: unset
};
DataLookupEnvironment CurrentDataLookupEnvironment();

// The folders searched, in order:
//   1. the user's own folder, $XDG_CONFIG_HOME/Quorvane (~/.config/Quorvane),
//      for a personal template;
//   2. the folder of the executable;
//   3. the installed data folder, <executable folder>/../share/quorvane;
//   4. quorvane in each folder of $XDG_DATA_DIRS (/usr/local/share:/usr/share
//      when unset).
// The current folder is never searched: a stray file of a common name there
// must not stand in for the installed data.
std::vector<std::string> DataFolders(const std::string& executableFolder,
                                     const DataLookupEnvironment& environment);

// The folder that holds the running executable ("" when it cannot be told).
std::string ExecutableFolder();

// The first folder/name that is a regular file, or "" when there is none.
std::string FindDataFile(const std::string& name, const std::vector<std::string>& folders);

// The same, in the folders of this process (its executable and environment).
std::string FindDataFile(const std::string& name);

}  // namespace fileio
