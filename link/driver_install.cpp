/*
 * Installs the driver as one straight chain that returns at the first error: work folder, digest
 * setting, download, digest of the bytes, unpacking, choice of installer, elevated run. The order
 * is what protects the run: no installer starts unless the downloaded bytes matched the configured
 * SHA-256. The package stays in memory throughout, and driver.zip is written but not read back.
 */
#include "link/driver_install.h"

#include <span>
#include <system_error>

#include "services/status.h"
#include "common/errorf.h"
#include "common/file_write.h"
#include "common/path_text.h"
#include "link/driver_download.h"
#include "link/driver_package.h"
#include "link/driver_settings.h"
#include "platform/elevated_run.h"
#include "platform/process.h"
#include "platform/temp_folder.h"

namespace twk {
namespace fs = std::filesystem;

namespace {

// The folder name is fixed, so whatever an earlier run left there is deleted before the folder is
// created again.
Result<fs::path> freshWorkFolder() {
  std::error_code ec;
  const fs::path temp = fs::temp_directory_path(ec);
  if (ec) return {{}, errorf("brak folderu tymczasowego: {}", ec.message())};
  const fs::path work = temp / "TarnwickDiagnostics" / "MongooseProJLR_x86";
  if (Error err = platform::deleteTreeNoFollow(work)) return {{}, err};
  fs::create_directories(work, ec);
  if (ec) return {{}, errorf("nie można utworzyć folderu {}: {}", utf8FromPath(work), ec.message())};
  return {work, {}};
}

}  // namespace

Error installOfficialDriver() {
  const DriverPackageSettings settings = driverPackageSettings();
  auto [work, workErr] = freshWorkFolder();
  if (workErr) return workErr;

  if (Error err = checkConfiguredDigest(settings.sha256)) return err;
  auto [package, downloadErr] = downloadDriverPackage(settings.url, settings.download);
  if (downloadErr) return downloadErr;
  if (Error err = writeFileAtomic(work / "driver.zip", package, static_cast<fs::perms>(0644))) return err;
  // The bytes checked are the ones in memory, and the same bytes are unpacked.
  const auto bytes = std::span(reinterpret_cast<const uint8_t*>(package.data()), package.size());
  // bytes is a view into package, so package must not change or move until extractZip has
  // returned.
  if (Error err = checkPackageDigest(bytes, settings.sha256)) return err;

  // extractZip needs an existing, empty destination, hence a folder of its own rather than work,
  // which already holds driver.zip.
  auto [extracted, folderErr] = platform::createThrowAwayFolder("extracted_", work);
  if (folderErr) return folderErr;
  if (Error err = extractZip(bytes, extracted, settings.unpacked)) return err;
  auto [installer, findErr] = findDriverInstaller(extracted);
  if (findErr) return findErr;

  setStatus("Uruchamianie instalatora: " + utf8FromPath(installer));
  auto [exitCode, runErr] = platform::runElevatedAndWait(installerRun(installer, platform::systemDirectory()));
  if (runErr) return errorf("instalator sterownika: {}", wrap(runErr));
  if (exitCode != 0) return errorf("instalator sterownika: exit status {}", exitCode);
  return {};
}

}  // namespace twk
