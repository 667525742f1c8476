// Any command line of quorvane-sim (arguments split at NUL bytes): what the
// parser accepts must be finite, in range, and make sane T-state counts.
#include <cmath>
#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

#include "options.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  std::vector<std::string> words(1, "quorvane-sim");
  std::string word;
  for (std::size_t i = 0; i < size; ++i) {
    if (data[i] == 0) {
      words.push_back(word);
      word.clear();
    } else {
      word += char(data[i]);
    }
  }
  words.push_back(word);
  std::vector<char*> argv;
  for (std::string& w : words) argv.push_back(w.data());
  argv.push_back(nullptr);

  const calcfile::Result<sim::Options> parsed = sim::ParseOptions(int(words.size()), argv.data());
  if (!parsed) {
    if (parsed.reason().empty()) __builtin_trap();
    return 0;
  }
  const sim::Options& options = *parsed;
  const double numbers[] = {options.seconds, options.timerHz, options.keyHold};
  for (double n : numbers)
    if (!std::isfinite(n) || n < 0 || n * ti83::kClockHz > 1e15) __builtin_trap();
  if (options.scale < 1 || options.scale > 32 || options.lcdGap < 0) __builtin_trap();
  for (const ti83::KeyPress& k : options.keys)
    if (k.releaseAt < k.pressAt) __builtin_trap();
  if (options.window && !(options.window->first < options.window->second)) __builtin_trap();
  return 0;
}
