#pragma once
#include "common/error.h"

namespace twk {

// Loads "signal_map.json" from the program folder; a missing file gives an
// empty map, an invalid one keeps the previous map.
Error loadSignalMap();

}  // namespace twk
