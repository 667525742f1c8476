// Any bytes as a program file: the loader's checks and the hexadecimal
// decoding, then a short run of whatever loads, with a key pressed.
#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

#include "ti83model/calculator.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  ti83::Calculator calculator;
  const calcfile::Status loaded = calculator.LoadProgramFile({data, data + size});
  if (!loaded) {
    if (loaded.reason().empty() || !calculator.Program().empty()) __builtin_trap();
    return 0;
  }
  ti83::RunOptions options;
  options.maxTStates = 200'000;  // a few hundredths of a second
  options.timerHz = 2000;        // so that interrupts come within the budget
  options.keys = {{ti83::Key::Enter, 20'000, 60'000}};
  options.windowStart = 50'000;
  const ti83::RunResult result = calculator.Run(options);
  if (result.endTState > options.maxTStates + 100) __builtin_trap();
  for (int y = 0; y < ti83::kScreenHeight; ++y)
    for (int x = 0; x < ti83::kScreenWidth; ++x) {
      const double dark = result.DarkFraction(x, y);
      if (!(dark >= 0 && dark <= 1)) __builtin_trap();
    }
  return 0;
}
