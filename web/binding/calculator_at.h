// How the page names a calculator: by its place in calcfile::kCalculators,
// as the facts list them. Shared by the core's binding and the senders'.
#pragma once

#include "calcfile/calculator.h"

namespace webbinding {

// The calculator at this place, or null for a place that holds none.
inline const calcfile::Calculator* CalculatorAt(int index) {
  if (index < 0 || index >= static_cast<int>(calcfile::kCalculatorCount)) return nullptr;
  return calcfile::kCalculators[index];
}

}  // namespace webbinding
