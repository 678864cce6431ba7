#pragma once
#include <string>
#include <string_view>

namespace twk {

// Key of the vehicle state whose control settings were last applied; emptied
// to have them applied afresh on the next tick.
extern std::string platformUIKey;

// The model label of a Tesla platform ("Tesla Model 3", "Tesla 3/Y", ...);
// takes framesMu, so the caller must not hold it.
std::string currentTeslaModelLabel(std::string_view platform);

}  // namespace twk
