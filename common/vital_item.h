#pragma once
#include <string>

#include "common/clock.h"

namespace twk {

// One VITALS row.
struct VitalItem {
  std::string Name;
  std::string Value;  // "n/a" when the value is missing or blank
  std::string Description;
  TimePoint SourceTime{};
};

}  // namespace twk
