#pragma once
// Finding the pass-thru drivers this program can load: registry registrations
// in all three views, the known install locations and the makers' folders,
// without duplicates, ranked so the preferred interface comes first.
#include <string>
#include <vector>

#include "common/error.h"
#include "link/j2534_device.h"
#include "platform/registry.h"

namespace twk {

// The ranked list, possibly empty; never an error.
Result<std::vector<J2534Device>> discoverJ2534Devices();

// The devices of one registry root in one view; fails only when the root cannot be opened.
Result<std::vector<J2534Device>> enumeratePassThruRoot(const std::string& root, uint32_t view,
                                                       const std::string& viewLabel);

// One REG_SZ or REG_EXPAND_SZ value as stored.
Result<std::string> regReadString(platform::RegistryKey& key, const std::string& name);

// "x86", "x64", "ARM64", "0x<hex>" for other machines, "unknown" for a file that is not PE.
std::string peMachine(const std::string& path);

// The architecture of the running program in the same form: drivers of another
// machine type cannot be loaded into it.
std::string runningProgramArch();

// Helpers of the collection, exposed for tests.
std::string expandDollarVariables(const std::string& text);
std::string pathKey(const std::string& path);
int deviceScore(const J2534Device& d);
void rankDevices(std::vector<J2534Device>& devices);

}  // namespace twk
