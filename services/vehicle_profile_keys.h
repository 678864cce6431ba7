#pragma once
// The settings-file keys of the vehicle profiles 0..8.
#include <string_view>

namespace twk {

// The key of a profile ("auto" for 0 and anything outside 1..8).
std::string_view vehicleProfileKey(int profile);

// The profile a key names, trimmed and without regard to case; 0 for "auto"
// and any unknown text.
int vehicleProfileFromKey(std::string_view key);

}  // namespace twk
