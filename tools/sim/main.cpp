// quorvane-sim: runs a TI-83 (.83p) or TI-83 Plus family (.8xp) program file
// on the machine model and reports what it did to the calculator.
#include <cstdio>
#include <iostream>
#include <string>

#include "calcfile/calcfile.h"
#include "exit_status.h"
#include "fileio/file_io.h"
#include "options.h"
#include "png.h"
#include "report.h"
#include "same_file.h"
#include "ti83model/calculator.h"
#include "ti83model/programfile.h"

namespace {

// Writes the screen as a person sees it over the picture's window.
calcfile::Status WritePicture(const sim::Options& options, ti83::Calculator& calculator,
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
  const calcfile::Status written = fileio::WriteFileAtomically(options.png, png.data(), png.size());
  if (!written) return calcfile::Fail("cannot write " + options.png + ": " + written.reason());
  char window[64];
  std::snprintf(window, sizeof window, "%.3f .. %.3f s", pictured.windowStart / ti83::kClockHz,
                pictured.windowEnd / ti83::kClockHz);
  std::cout << "picture:       " << options.png << ", dark time over " << window << "\n";
  return {};
}

// Runs the program file of the options and reports; the exit status.
int Simulate(const sim::Options& options) {
  // The picture must never be written over the program it shows.
  if (!options.png.empty()) {
    const calcfile::Status distinct = toolfiles::OutputsAreDistinct(
        {{"the program file", options.file}}, {{"--png", options.png}});
    if (!distinct) {
      std::cerr << "quorvane-sim: " << distinct.reason() << "\n";
      return toolfiles::kExitBadArguments;
    }
  }

  ti83::Calculator calculator;
  if (const calcfile::Status loaded = calculator.LoadProgramPath(options.file); !loaded) {
    std::cerr << "quorvane-sim: " << options.file << ": " << loaded.reason() << "\n";
    return toolfiles::kExitBadArguments;
  }

  ti83::Model model = calculator.DefaultModel();
  if (const ti83::MachineSpec* given = ti83::SpecFromId(options.calculator)) model = given->model;
  if (ti83::Spec(model).form != calculator.Form()) {
    std::cerr << "quorvane-sim: " << options.file << ": a "
              << ti83::FormExtension(calculator.Form()) << " program does not run on the "
              << ti83::Spec(model).name << "\n";
    return toolfiles::kExitBadArguments;
  }
  const ti83::RunOptions run = sim::RunSettings(options, model);
  const ti83::RunResult result = calculator.Run(run);
  const sim::PlaneFigures planes = sim::AnalysePlanes(result);
  sim::PrintReport(std::cout, options, run, calculator.Program().size(), result, planes);

  // The model is deterministic: run again, integrating over the chosen window.
  if (!options.png.empty()) {
    const calcfile::Status pictured = WritePicture(options, calculator, run, result, planes);
    if (!pictured) {
      std::cerr << "quorvane-sim: " << pictured.reason() << "\n";
      return toolfiles::kExitBadArguments;
    }
  }
  return sim::RunIsSound(result) && sim::GoalsMet(planes) ? toolfiles::kExitOk
                                                          : toolfiles::kExitFailed;
}

}  // namespace

int main(int argc, char** argv) {
  const calcfile::Result<sim::Options> options = sim::ParseOptions(argc, argv);
  if (!options) return toolfiles::BadArguments("quorvane-sim", options.reason());
  if (options->help) {
    std::cout << sim::UsageText();
    return toolfiles::kExitOk;
  }

  return Simulate(*options);
}
