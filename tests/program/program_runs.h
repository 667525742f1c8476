// What the program tests and the viewer benchmark share: the picture they
// save, the built template of a calculator saved with settings and loaded into
// the machine model, and a run on a machine as a table row describes it.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "calcfile/calcfile.h"
#include "ti83model/calculator.h"

namespace programtest {

// A machine the program runs on: the file made for it, the model's row, and
// how the OS leaves the machine.
struct MachineSetup {
  const calcfile::Calculator* calculator;
  ti83::Model model;
  int cpuSpeed;    // port 20h as the OS leaves it (members with a speed port)
  int waitFactor;  // ports 29h-2Ch: the OS's wait states times this (members with them)
};

// The built template of a calculator.
inline std::string TemplatePath(const calcfile::Calculator& calculator) {
  return std::string(QUORVANE_DATA_DIR) + "/" + std::string(calculator.templateName);
}

// Levels: five vertical bands of levels 0..4 over the top 40 rows, and a
// checkerboard of levels 1 and 3 below.
inline void BandsAndCheckerboard(calcfile::LevelGrid& levels) {
  for (int y = 0; y < calcfile::kScreenHeight; ++y)
    for (int x = 0; x < calcfile::kScreenWidth; ++x)
      levels[y][x] = static_cast<std::uint8_t>(y < 40 ? x * 5 / calcfile::kScreenWidth
                                                      : ((x + y) % 2 == 0 ? 1 : 3));
}

inline calcfile::ProgramSettings TimeEnding(int seconds) {
  calcfile::ProgramSettings s;
  s.name = "GREY";
  s.endByTime = true;
  s.seconds = seconds;
  return s;
}

inline calcfile::ProgramSettings KeyEnding(bool enter) {
  calcfile::ProgramSettings s;
  s.name = "GREY";
  s.endByTime = false;
  s.keyEnter = enter;
  return s;
}

// Patches tpl like a save (in place, as the tool does) and loads the result
// into calc; the reason if either step fails.
inline calcfile::Status SaveAndLoad(const calcfile::LevelGrid& levels, std::uint32_t seed,
                                    const calcfile::ProgramSettings& settings,
                                    calcfile::ProgramTemplate& tpl, ti83::Calculator& calc) {
  calcfile::PlaneSet planes;
  if (const calcfile::Status filled = calcfile::FillProgram(levels, seed, settings, tpl, planes);
      !filled)
    return filled;
  return calc.LoadProgramFile({tpl.bytes, tpl.bytes + tpl.size()});
}

// The model's settings for a run on the machine.
inline ti83::RunOptions MachineOptions(const MachineSetup& m, std::uint64_t maxTStates) {
  const ti83::MachineSpec& spec = ti83::Spec(m.model);
  ti83::RunOptions options;
  options.model = m.model;
  if (spec.speedPort) options.cpuSpeed = m.cpuSpeed;
  if (spec.lcdDelayPorts) options.lcdDelay = ti83::ScaledLcdDelay(spec, m.waitFactor);
  options.maxTStates = maxTStates;
  return options;
}

}  // namespace programtest
