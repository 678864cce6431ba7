#pragma once
#include <map>

namespace twk {

// Verified beginning-of-life energy in kWh by Tesla 3/Y BMS configuration number.
extern const std::map<int, double> teslaConfigBOLTable;

}  // namespace twk
