#pragma once
#include <string>

namespace twk {

// One discovered pass-thru driver.
struct J2534Device {
  std::string Name;
  std::string Vendor;
  std::string DLLPath;
  std::string Registry;  // root "\" key name, for registry findings
  std::string Source;    // where it was found
  std::string Arch;      // "x86", "x64", "ARM64", "0x..." or "unknown"
  bool Compatible = false;
};

}  // namespace twk
