#include "file_checks.h"

#include <string>
#include <vector>

#include "converter.h"
#include "file_names.h"
#include "same_file.h"

namespace convert {

namespace {

toolfiles::RoleFile Role(const char* role, const QString& path) {
  return {role, FileNameBytes(path).toStdString()};
}

}  // namespace

bool OutputsAreSafe(const Options& options, QString& error) {
  std::vector<toolfiles::RoleFile> inputs, outputs;
  for (const QString& picture : options.pictures) {
    inputs.push_back(Role("the picture", picture));
    outputs.push_back(Role("the output", OutputPath(options, picture)));
  }
  inputs.push_back(Role("the template", FindTemplate(options.templatePath)));
  if (!options.preview.isEmpty()) outputs.push_back(Role("the preview", options.preview));
  std::string clash;
  if (toolfiles::OutputsAreDistinct(inputs, outputs, &clash)) return true;
  error = FileNameFromBytes(QByteArray::fromStdString(clash));
  return false;
}

}  // namespace convert
