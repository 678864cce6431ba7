#pragma once
#include <string>

#include "common/clock.h"

namespace twk {

// One decoded signal value, kept in the decoded-values map under
// Section + "|" + Name (the last write wins).
struct DecodedValue {
  std::string Section;
  std::string Name;
  double Value = 0;
  std::string Unit;
  TimePoint Time{};
};

}  // namespace twk
