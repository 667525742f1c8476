#include "file_checks.h"

#include <string>
#include <vector>

#include "converter.h"
#include "same_file.h"

namespace convert {

calcfile::Status OutputsAreSafe(const Options& options) {
  std::vector<toolfiles::RoleFile> inputs, outputs;
  for (const std::string& picture : options.pictures) {
    inputs.push_back({"the picture", picture});
    outputs.push_back({"the output", OutputPath(options, picture)});
  }
  inputs.push_back({"the template", FindTemplate(options.templatePath, *options.calculator)});
  if (!options.preview.empty()) outputs.push_back({"the preview", options.preview});
  return toolfiles::OutputsAreDistinct(inputs, outputs);
}

}  // namespace convert
