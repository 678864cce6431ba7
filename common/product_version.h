#pragma once
// The one product version: every window title, read-me and manifest line takes it from here.
#include <string_view>

namespace twk {

inline constexpr std::string_view kProductName = "Tarnwick Diagnostics";
inline constexpr std::string_view kProductVersion = "0.7.1";

}  // namespace twk
