// Converting pictures to calculator program files, as the desktop tool saves them.
// Plain BMP files are read by the small BMP reader; any other picture, and a
// BMP it declines, goes to the desktop tool's Qt decoder, loaded on demand.
#pragma once

#include <string>

#include "calcfile/pipeline.h"
#include "exit_status.h"
#include "options.h"

namespace convert {

// Exit statuses, those of every command-line tool.
using toolfiles::kExitBadArguments;
using toolfiles::kExitFailed;
using toolfiles::kExitOk;

// The template to use: the given path, or the first of the calculator's
// template ("config.dat", "config8x.dat") found by fileio::FindDataFile (the
// user's folder, beside the executable, the installed data folders); empty
// when there is none.
std::string FindTemplate(const std::string& given, const calcfile::Calculator& calculator);

// Where a picture's program file is written: the output itself, or in an
// output folder the picture's name with the calculator's extension.
std::string OutputPath(const Options& options, const std::string& picturePath);

// Reads the picture at path, applies the tool's size limits and samples the
// region of options (or the entire picture) for the grading of its settings,
// reading of a plain BMP file only the rows that grading needs. The reason of
// a failure is one or more lines for the user (both size messages may apply).
calcfile::Status ReadPicture(const Options& options, const std::string& path,
                             calcfile::RegionSample& sample);

// Converts every picture of options, reporting failures on stderr.
int Run(const Options& options);

}  // namespace convert
