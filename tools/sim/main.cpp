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

  ti83::RunOptions run;
  run.model = calculator.DefaultModel();
  if (!options.calculator.empty()) ti83::ModelFromId(options.calculator, &run.model);
  run.cpuSpeed = options.fast ? 1 : 0;
  if (ti83::Spec(run.model).form != calculator.Form()) {
    std::cerr << "quorvane-sim: " << options.file << ": a "
              << (calculator.Form() == ti83::ProgramForm::HexSend9 ? ".83p" : ".8xp")
              << " program does not run on the " << ti83::Spec(run.model).name << "\n";
    return 2;
  }
  run.maxTStates = static_cast<std::uint64_t>(options.seconds * ti83::kClockHz);
  run.timerHz = options.timerHz;
  run.lcdMinGap = options.lcdGap;
  run.keys = options.keys;
  const ti83::RunResult result = calculator.Run(run);
  const sim::PlaneFigures planes = sim::AnalysePlanes(result);
  sim::PrintReport(std::cout, options, run, calculator.Program().size(), result, planes);

  if (!options.png.empty()) {
    // The model is deterministic: run again, integrating over the chosen window.
    const auto [from, to] = sim::PictureWindow(options, result, planes);
    run.windowStart = from;
    run.windowEnd = to;
    const ti83::RunResult pictured = calculator.Run(run);
    const int scale = options.scale;
    const std::vector<std::uint8_t> png =
        sim::GreyPng(ti83::kScreenWidth * scale, ti83::kScreenHeight * scale,
                     sim::ScreenPicture(pictured, scale));
    if (const calcfile::Status written =
            calcfile::WriteFileAtomically(options.png, png.data(), png.size());
        !written) {
      std::cerr << "quorvane-sim: cannot write " << options.png << ": " << written.reason() << "\n";
      return 2;
    }
    char window[64];
    std::snprintf(window, sizeof window, "%.3f .. %.3f s", pictured.windowStart / ti83::kClockHz,
                  pictured.windowEnd / ti83::kClockHz);
    std::cout << "picture:       " << options.png << ", dark time over " << window << "\n";
  }
  return sim::RunIsSound(result) ? 0 : 1;
}
