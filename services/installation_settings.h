#pragma once
// The values the installer writes under HKEY_LOCAL_MACHINE\SOFTWARE\Tarnwick
// Diagnostics (the registry view of the program's own build), which the
// program reads and never writes. Every call reads the registry again.
#include <cstdint>
#include <string>
#include <vector>

namespace twk {

inline constexpr const char* kInstallationKey = "SOFTWARE\\Tarnwick Diagnostics";

// A string value, trimmed of surrounding blanks; empty when the key or the
// value is missing, is not a string, or is blank.
std::string installationText(const std::string& name);
// A binary value's bytes (REG_BINARY); empty when missing or of another type.
std::vector<uint8_t> installationBytes(const std::string& name);

}  // namespace twk
