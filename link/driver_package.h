#pragma once
// The driver package once downloaded: its digest, its unpacking and the
// choice of the installer in it. The bytes checked are the bytes unpacked.
#include <cstdint>
#include <filesystem>
#include <span>
#include <string>
#include <string_view>

#include "common/error.h"
#include "link/zip_archive.h"
#include "platform/elevated_run.h"

namespace twk {

// None when a digest is configured and well formed: without one no package
// is even downloaded.
Error checkConfiguredDigest(std::string_view expected);

// None when the package's SHA-256 equals expected (64 hex digits, either
// case); an error with both digests otherwise, also when none is expected.
Error checkPackageDigest(std::span<const uint8_t> package, std::string_view expected);

// Unpacks every entry in the archive's order under destination (which must
// exist and be empty). Stops at the first entry whose name is not safe
// ("niebezpieczna ścieżka w ZIP: <name>"), entries before it staying
// unpacked. Links are passed over; no file is ever overwritten.
Error extractZip(std::span<const uint8_t> archive, const std::filesystem::path& destination, const ZipLimits& limits);

struct InstallerCandidate {
  std::filesystem::path path;
  int score = 0;
  int64_t size = 0;
};

// The sum of 100 for "setup", 90 "install", 70 "mongoose" and 60 "j2534" in
// the lowered file name.
int installerScore(std::string_view fileName);

// The best ".exe" or ".msi" file under folder: the highest score, then the
// largest; links are passed over.
Result<std::filesystem::path> findDriverInstaller(const std::filesystem::path& folder);

// How the installer starts elevated: itself, or an ".msi" through msiexec
// from the system folder with "/i" and the package's quoted path.
platform::ElevatedRun installerRun(const std::filesystem::path& installer, const std::filesystem::path& systemFolder);

}  // namespace twk
