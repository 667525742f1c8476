// The grey check shared by the program tests of every calculator: over the
// run's window each pixel must be dark for its level's share of the time.
#pragma once

#include <gtest/gtest.h>

#include <cmath>

#include "calcfile/calcfile.h"
#include "ti83model/calculator.h"

namespace programtest {

// Fails the test for every pixel whose dark fraction lies more than 0.02 from
// level / 4, naming the first ten.
inline void ExpectDarkForEachLevel(const ti83::RunResult& r, const calcfile::LevelGrid& levels) {
  int wrong = 0;
  for (int y = 0; y < calcfile::kScreenHeight; ++y)
    for (int x = 0; x < calcfile::kScreenWidth; ++x) {
      const double expected = levels[y][x] / 4.0;
      const double shown = r.DarkFraction(x, y);
      if (std::abs(shown - expected) > 0.02 && ++wrong <= 10)
        ADD_FAILURE() << "pixel (" << x << ", " << y << ") level " << int{levels[y][x]} << " dark "
                      << shown;
    }
  EXPECT_EQ(wrong, 0);
}

}  // namespace programtest
