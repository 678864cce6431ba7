#include "link/driver_settings.h"

#include "common/overridable.h"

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

Overridable<DriverPackageSettings> settings(&installationSettings);

}  // namespace

DriverPackageSettings driverPackageSettings() { return settings.get(); }

// An empty address gives the installation's values back.
void installDriverPackageSettingsForTests(const DriverPackageSettings& replacement) {
  settings.replace(replacement.url.empty() ? std::nullopt : std::optional(replacement));
}

}  // namespace twk
