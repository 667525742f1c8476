// Small run-time helpers: number formatting and the data file lookup.
#pragma once

#include <QString>

namespace vcl {

QString IntToStr(int value);

// Where a data file of the tool ("config.dat", "help.HLP") is, in the order of
// fileio::DataFolders (the user's folder, beside the executable, the
// installed data folders; never the current folder). Returns the first path
// that exists, or an empty string when none does (never the bare name, which
// would open a file of that name in the current folder).
QString FindDataFile(const QString& name);

}  // namespace vcl
