#pragma once
// The report's own logo, drawn by the program: a square RGBA PNG, and the
// data URL the report pages embed.
#include <cstdint>
#include <string>

namespace twk {

inline constexpr uint32_t kReportLogoSize = 256;

// The PNG file bytes (made once, on first use).
const std::string& reportLogoPNG();
// "data:image/png;base64," and the PNG; empty when there is no logo.
const std::string& reportLogoDataURL();

}  // namespace twk
