#pragma once
// Where the interface maker's driver package comes from and what it must be.
#include <string>

#include "link/driver_download.h"
#include "link/zip_archive.h"

namespace twk {

struct DriverPackageSettings {
  std::string url;     // driverPackageURL: https
  std::string sha256;  // driverPackageSHA256: 64 hex digits; empty refuses every package
  DownloadLimits download;
  ZipLimits unpacked;
};

DriverPackageSettings driverPackageSettings();
// Tests point the preparation at their own server (an empty url puts the installation's back).
void installDriverPackageSettingsForTests(const DriverPackageSettings& settings);

}  // namespace twk
