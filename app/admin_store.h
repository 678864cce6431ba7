#pragma once
// The administrator password store: a salted, iterated SHA-256 hash of the
// password and of a pending reset code in "admin_auth.json" in the per-user
// configuration folder. Window thread only; every call reads the file anew.
//
// The lock it guards is a convenience of the interface, not a boundary against
// the same Windows user, who can always edit or delete the file.
#include <array>
#include <cstdint>
#include <filesystem>
#include <functional>
#include <span>
#include <string>
#include <string_view>

#include "common/clock.h"
#include "common/error.h"
#include "common/sha256.h"

namespace twk {

struct AdminAuthConfig {
  std::string salt;       // Base64 of 16 bytes
  std::string hash;       // Base64 of 32 bytes
  std::string resetSalt;  // empty when no reset is pending
  std::string resetHash;
  TimePoint resetExpiry{};  // zero when no reset is pending
  int resetFailures = 0;    // wrong codes entered for the pending reset
};

// Wrong codes after which a pending reset is withdrawn.
constexpr int kAdminResetMaxFailures = 5;

// "<roaming application data>/Tarnwick Diagnostics/admin_auth.json"; the folder
// is created (0700) on the way, a failure ignored.
std::filesystem::path adminAuthPath();

Sha256Digest adminDeriveHash(std::string_view password, std::span<const uint8_t> salt);

Result<AdminAuthConfig> newAdminConfig(std::string_view password);
Error saveAdminConfig(const AdminAuthConfig& config);
Result<AdminAuthConfig> loadAdminConfig();

// The file's text, and its reading (for tests and the store itself).
std::string encodeAdminConfig(const AdminAuthConfig& config);
Result<AdminAuthConfig> decodeAdminConfig(std::string_view text);

bool verifyAdminPassword(std::string_view password);
Error setAdminPassword(std::string_view password);
// A fresh six-digit code (its hash stored, valid 30 minutes); the caller mails it.
Result<std::string> createAdminResetCode();
Error resetAdminPasswordWithCode(std::string_view code, std::string_view newPassword);

// The password that holds while no file exists: the installation's setting
// (HKLM\SOFTWARE\Tarnwick Diagnostics, "InitialAdminPassword"), or, when the
// installer wrote none, a random text nobody knows, so the reset code is the
// only way in. Never shown.
Result<std::string> initialAdminPassword();

// The store's clock (tests move it) and random source (tests give their own).
extern std::function<TimePoint()> adminStoreClock;
extern std::function<Error(std::span<uint8_t>)> adminStoreRandom;

}  // namespace twk
