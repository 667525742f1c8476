// Small run-time helpers: number formatting and the data file lookup.
#pragma once

#include <QString>

namespace vcl {

// value as upper-case hexadecimal, zero-padded to at least digits digits.
QString IntToHex(unsigned value, int digits);
QString IntToStr(int value);

// Where a data file of the tool ("config.dat", "help.HLP") is: the current
// folder first, then beside the executable, then <executable dir>/../share/
// quorvane. Returns the first path that exists, or name itself when none does
// (so opening it fails as for a missing file).
QString FindDataFile(const QString& name);

}  // namespace vcl
