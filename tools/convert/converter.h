// Converting pictures to program files, as the desktop tool saves them.
#pragma once

#include <QImage>
#include <QString>

#include "calcfile/calcfile.h"
#include "options.h"

namespace convert {

// Exit statuses.
inline constexpr int kExitOk = 0, kExitFailed = 1, kExitBadArguments = 2;

// The template to use: the given path, or the first of the calculator's
// template ("config.dat", "config8x.dat") found in the current folder, beside
// the executable, or in <exe dir>/../share/quorvane.
QString FindTemplate(const QString& given, const calcfile::Calculator& calculator);

// Decodes a picture (in the reader's own format) and applies the tool's size
// limits. On failure, messages holds one or more texts for the user (both
// size messages may apply).
bool LoadAcceptedPicture(const QString& path, QImage& decoded, QStringList& messages);

// The 192x128 grey preview, each level cell a 2x2 square of its palette grey.
QImage PreviewImage(const calcfile::LevelGrid& levels);

// Converts every picture of options, reporting failures on stderr.
int Run(const Options& options);

}  // namespace convert
