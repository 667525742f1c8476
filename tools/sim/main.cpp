// quorvane-sim: runs a TI-83 (.83p) or TI-83 Plus family (.8xp) program file
// on the machine model and reports what it did to the calculator.
#include <cstdio>
#include <iostream>
#include <string>

#include "calcfile/calcfile.h"
#include "options.h"
#include "png.h"
#include "report.h"
#include "same_file.h"
#include "ti83model/calculator.h"

namespace {

// Writes the screen as a person sees it over the picture's window; false,
// with the reason on stderr, when the file cannot be written.
bool WritePicture(const sim::Options& options, ti83::Calculator& calculator,
                  const ti83::RunOptions& run, const ti83::RunResult& result,
                  const sim::PlaneFigures& planes) {
  const auto [from, to] = sim::PictureWindow(options, result, planes);
  ti83::RunOptions pictureRun = run;
  pictureRun.windowStart = from;
  pictureRun.windowEnd = to;
  const ti83::RunResult pictured = calculator.Run(pictureRun);
  const int scale = options.scale;
  const std::vector<std::uint8_t> png = sim::GreyPng(
      ti83::kScreenWidth * scale, ti83::kScreenHeight * scale, sim::ScreenPicture(pictured, scale));
  std::string reason;
  if (!calcfile::WriteFileAtomically(options.png, png.data(), png.size(), &reason)) {
    std::cerr << "quorvane-sim: cannot write " << options.png << ": " << reason << "\n";
    return false;
  }
  char window[64];
  std::snprintf(window, sizeof window, "%.3f .. %.3f s", pictured.windowStart / ti83::kClockHz,
                pictured.windowEnd / ti83::kClockHz);
  std::cout << "picture:       " << options.png << ", dark time over " << window << "\n";
  return true;
}

// Runs the program file of the options and reports; the exit status.
int Simulate(const sim::Options& options) {
  std::string error;
  // The picture must never be written over the program it shows.
  if (!options.png.empty() && !toolfiles::OutputsAreDistinct({{"the program file", options.file}},
                                                             {{"--png", options.png}}, &error)) {
    std::cerr << "quorvane-sim: " << error << "\n";
    return 2;
  }

  ti83::Calculator calculator;
  if (!calculator.LoadProgramPath(options.file, &error)) {
    std::cerr << "quorvane-sim: " << options.file << ": " << error << "\n";
    return 2;
  }

  ti83::Model model = calculator.DefaultModel();
  if (!options.calculator.empty()) ti83::ModelFromId(options.calculator, &model);
  if (ti83::Spec(model).form != calculator.Form()) {
    std::cerr << "quorvane-sim: " << options.file << ": a "
              << (calculator.Form() == ti83::ProgramForm::HexSend9 ? ".83p" : ".8xp")
              << " program does not run on the " << ti83::Spec(model).name << "\n";
    return 2;
  }
  const ti83::RunOptions run = sim::RunSettings(options, model);
  const ti83::RunResult result = calculator.Run(run);
  const sim::PlaneFigures planes = sim::AnalysePlanes(result);
  sim::PrintReport(std::cout, options, run, calculator.Program().size(), result, planes);

  // The model is deterministic: run again, integrating over the chosen window.
  if (!options.png.empty() && !WritePicture(options, calculator, run, result, planes)) return 2;
  return sim::RunIsSound(result) && sim::GoalsMet(planes) ? 0 : 1;
}

}  // namespace

int main(int argc, char** argv) {
  sim::Options options;
  std::string error;
  if (!sim::ParseOptions(argc, argv, &options, &error)) {
    std::cerr << "quorvane-sim: " << error << "\n\n" << sim::UsageText();
    return 2;
  }
  if (options.help) {
    std::cout << sim::UsageText();
    return 0;
  }

  return Simulate(options);
}
