#include "link/driver_settings.h"

#include <mutex>

namespace twk {
namespace {

// The installation's values. The digest is the one published with the
// package; until it is set here no package is unpacked or run.
DriverPackageSettings installationSettings() {
  DriverPackageSettings s;
  s.url = "https://www.tarnwick.pl/sterowniki/MongooseProJLR_x86.zip";
  s.sha256 = "";
  return s;
}

std::mutex settingsMu;
DriverPackageSettings testSettings;  // guarded by settingsMu; used while its url is set

}  // namespace

DriverPackageSettings driverPackageSettings() {
  std::lock_guard lock(settingsMu);
  if (!testSettings.url.empty()) return testSettings;
  return installationSettings();
}

void installDriverPackageSettingsForTests(const DriverPackageSettings& settings) {
  std::lock_guard lock(settingsMu);
  testSettings = settings;
}

}  // namespace twk
