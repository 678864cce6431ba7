/*
 * Keeps a password hash and an optional one-time reset code in a JSON file and checks entries
 * against them. Nothing is cached: loadAdminConfig reads the file, or creates it from
 * initialAdminPassword when there is none, and saveAdminConfig writes it back whole. Password and
 * code go through the same derivation, each with its own salt. createAdminResetCode puts a pending
 * reset next to the password; resetAdminPasswordWithCode checks it and ends in setAdminPassword,
 * whose fresh configuration has no reset part, so a used code is gone.
 */
#include "app/admin_store.h"

#include <cstdlib>
#include <nlohmann/json.hpp>

#include "services/folders.h"
#include "common/base64.h"
#include "common/errorf.h"
#include "common/file_write.h"
#include "common/path_text.h"
#include "common/text.h"
#include "common/time_format.h"
#include "common/utf.h"
#include "platform/registry.h"
#include "platform/secure_random.h"

namespace twk {

std::function<TimePoint()> adminStoreClock = [] { return now(); };
std::function<Error(std::span<uint8_t>)> adminStoreRandom = platform::secureRandom;

namespace {

using Json = nlohmann::ordered_json;
namespace fs = std::filesystem;

// Not recorded in the file, so a different number makes every stored password and pending code
// fail to match.
constexpr int kDerivationRounds = 120000;
constexpr size_t kSaltBytes = 16;
constexpr size_t kMaxFileBytes = 64 * 1024;
constexpr auto kResetValidity = std::chrono::minutes(30);

Result<std::vector<uint8_t>> randomBytes(size_t n) {
  std::vector<uint8_t> bytes(n);
  if (Error err = adminStoreRandom(bytes)) return {{}, err};
  return {std::move(bytes), {}};
}

// Differences are gathered with OR over the full length instead of leaving at the first one, so
// the time taken does not tell how many leading bytes agree. A stored hash of another length never
// matches.
bool equalConstantTime(std::span<const uint8_t> a, std::span<const uint8_t> b) {
  if (a.size() != b.size()) return false;
  uint8_t diff = 0;
  for (size_t i = 0; i < a.size(); ++i) diff |= a[i] ^ b[i];
  return diff == 0;
}

// Whether text, decoded from Base64, derives to the stored hash with salt.
bool matchesStored(std::string_view text, const std::string& salt64, const std::string& hash64) {
  const auto salt = base64Decode(salt64);
  const auto hash = base64Decode(hash64);
  if (!salt || !hash) return false;
  const Sha256Digest derived = adminDeriveHash(text, *salt);
  return equalConstantTime(derived, *hash);
}

// A member by name regardless of case, as every file the program reads.
const Json* member(const Json& object, std::string_view key) {
  for (auto it = object.begin(); it != object.end(); ++it) {
    if (equalsIgnoreCase(it.key(), key)) return &it.value();
  }
  return nullptr;
}

bool resetPending(const AdminAuthConfig& c) {
  return !c.resetSalt.empty() && !c.resetHash.empty() && !isZeroTime(c.resetExpiry);
}

void clearReset(AdminAuthConfig& c) {
  c.resetSalt.clear();
  c.resetHash.clear();
  c.resetExpiry = {};
  c.resetFailures = 0;
}

}  // namespace

fs::path adminAuthPath() { return privateSettingsFolder() / "admin_auth.json"; }

// Hashes salt then password, and then 120000 times the previous digest followed by the salt. The
// order of the updates is part of the stored format: swapping them would lock out every existing
// password.
Sha256Digest adminDeriveHash(std::string_view password, std::span<const uint8_t> salt) {
  Sha256 first;
  first.update(salt);
  first.update(password);
  Sha256Digest h = first.finish();
  for (int i = 0; i < kDerivationRounds; ++i) {
    Sha256 round;
    round.update(h);
    round.update(salt);
    h = round.finish();
  }
  return h;
}

Result<AdminAuthConfig> newAdminConfig(std::string_view password) {
  auto [salt, err] = randomBytes(kSaltBytes);
  if (err) return {{}, err};
  AdminAuthConfig c;
  c.salt = base64Encode(salt);
  c.hash = base64Encode(adminDeriveHash(password, salt));
  return {std::move(c), {}};
}

std::string encodeAdminConfig(const AdminAuthConfig& c) {
  Json j;
  j["salt"] = c.salt;
  j["hash"] = c.hash;
  if (!c.resetSalt.empty()) j["reset_salt"] = c.resetSalt;
  if (!c.resetHash.empty()) j["reset_hash"] = c.resetHash;
  j["reset_expiry"] = formatRFC3339Local(c.resetExpiry);
  if (c.resetFailures != 0) j["reset_failures"] = c.resetFailures;
  return j.dump(2);
}

Result<AdminAuthConfig> decodeAdminConfig(std::string_view text) {
  Json j = Json::parse(text.begin(), text.end(), nullptr, false);
  if (j.is_discarded() || !j.is_object()) return {{}, Error("admin_auth.json: nieprawidłowy JSON")};
  AdminAuthConfig c;
  for (auto [key, field] : {std::pair{"salt", &c.salt}, std::pair{"hash", &c.hash}}) {
    const Json* v = member(j, key);
    // A missing or null member stays empty here and is refused by the check at the end.
    if (v == nullptr || v->is_null()) continue;
    if (!v->is_string()) return {{}, Error(std::string("admin_auth.json: pole \"") + key + "\" nie jest tekstem")};
    *field = v->get<std::string>();
  }
  // A damaged reset part means no reset is pending; it never blocks a login.
  const Json* rs = member(j, "reset_salt");
  const Json* rh = member(j, "reset_hash");
  const Json* re = member(j, "reset_expiry");
  const Json* rf = member(j, "reset_failures");
  TimePoint expiry{};
  bool expiryOk = false;
  if (re != nullptr && re->is_string()) {
    auto [parsed, timeErr] = parseRFC3339(re->get<std::string>());
    expiryOk = !timeErr;
    expiry = parsed;
  }
  // Salt, hash and a readable expiry count only together; with one of them missing, all reset
  // fields keep their defaults, which resetPending takes as none.
  if (rs && rs->is_string() && rh && rh->is_string() && expiryOk) {
    c.resetSalt = rs->get<std::string>();
    c.resetHash = rh->get<std::string>();
    c.resetExpiry = expiry;
    if (rf && rf->is_number_integer()) {
      const int64_t n = rf->get<int64_t>();
      // Held between 0 and the limit: -3 becomes 0 and 99 becomes 5, so an edited negative count
      // cannot buy extra attempts.
      c.resetFailures = n < 0 ? 0 : (n > kAdminResetMaxFailures ? kAdminResetMaxFailures : static_cast<int>(n));
    }
  }
  if (c.salt.empty() || c.hash.empty()) return {{}, Error("nieprawidłowa konfiguracja hasła administratora")};
  return {std::move(c), {}};
}

Error saveAdminConfig(const AdminAuthConfig& c) {
  return writeFileAtomic(adminAuthPath(), encodeAdminConfig(c), fs::perms::owner_read | fs::perms::owner_write);
}

Result<AdminAuthConfig> loadAdminConfig() {
  const fs::path path = adminAuthPath();
  std::error_code ec;
  // A new file is made only when the old one is known to be missing. If the lookup itself fails,
  // ec is set and control goes on to the read, so a passing error does not replace an existing
  // password.
  if (!fs::exists(path, ec) && !ec) {
    auto [initial, initialErr] = initialAdminPassword();
    if (initialErr) return {{}, initialErr};
    auto [c, err] = newAdminConfig(initial);
    if (err) return {{}, err};
    if (Error saveErr = saveAdminConfig(c)) return {{}, saveErr};
    return {std::move(c), {}};
  }
  // file_size returns the largest possible value on error, so ec has to be looked at too; the read
  // below then reports the failure.
  if (fs::file_size(path, ec) > kMaxFileBytes && !ec) return {{}, Error("admin_auth.json: plik jest za duży")};
  auto [text, err] = readWholeFile(path);
  if (err) return {{}, err};
  return decodeAdminConfig(text);
}

bool verifyAdminPassword(std::string_view password) {
  auto [c, err] = loadAdminConfig();
  if (err) return false;
  return matchesStored(password, c.salt, c.hash);
}

Error setAdminPassword(std::string_view password) {
  const std::string_view trimmed = trimSpace(password);
  // Outer spaces do not count: "  abc  " has three characters and is refused.
  if (utf8Length(trimmed) < 4) return Error("hasło administratora musi mieć co najmniej 4 znaki");
  auto [c, err] = newAdminConfig(trimmed);
  if (err) return err;
  return saveAdminConfig(c);
}

Result<std::string> createAdminResetCode() {
  // A uniform number below 1,000,000: reject the top of the 32-bit range.
  uint32_t n = 0;
  for (;;) {
    auto [bytes, err] = randomBytes(4);
    if (err) return {{}, err};
    n = uint32_t(bytes[0]) << 24 | uint32_t(bytes[1]) << 16 | uint32_t(bytes[2]) << 8 | bytes[3];
    if (n < 4294000000u) break;  // 4294 * 1,000,000
  }
  char code[8];
  // The padding zeros are part of what is hashed: 12000042 gives "000042", which has to be typed
  // in full.
  std::snprintf(code, sizeof code, "%06u", static_cast<unsigned>(n % 1000000u));

  // The save writes the whole file, so the present password's salt and hash must be loaded first
  // to go on working while the reset is pending.
  auto [c, err] = loadAdminConfig();
  if (err) return {{}, err};
  auto [salt, saltErr] = randomBytes(kSaltBytes);
  if (saltErr) return {{}, saltErr};
  c.resetSalt = base64Encode(salt);
  c.resetHash = base64Encode(adminDeriveHash(code, salt));
  c.resetExpiry = adminStoreClock() + kResetValidity;
  c.resetFailures = 0;
  if (Error saveErr = saveAdminConfig(c)) return {{}, saveErr};
  return {std::string(code), {}};
}

Error resetAdminPasswordWithCode(std::string_view code, std::string_view newPassword) {
  auto [c, err] = loadAdminConfig();
  if (err) return err;
  if (!resetPending(c)) return Error("brak aktywnego żądania resetu");
  if (adminStoreClock() > c.resetExpiry) return Error("kod resetujący wygasł");
  // Tested apart from the match, which would also say false, so that a damaged file is not counted
  // as a wrong code.
  if (!base64Decode(c.resetSalt) || !base64Decode(c.resetHash)) return Error("uszkodzona konfiguracja resetu");
  if (!matchesStored(trimSpace(code), c.resetSalt, c.resetHash)) {
    // Guessing a six-digit code must not be open-ended.
    if (++c.resetFailures >= kAdminResetMaxFailures) clearReset(c);
    // The count has to reach the file, as the next call reads it from there; otherwise each
    // attempt would count as the first.
    if (Error saveErr = saveAdminConfig(c)) return saveErr;
    return Error("nieprawidłowy kod resetujący");
  }
  // The length rule is applied only now. A right code with too short a password changes nothing
  // and adds no failure, so the code can be entered again until it expires.
  return setAdminPassword(newPassword);
}

Result<std::string> initialAdminPassword() {
  auto [key, err] =
      platform::registry().openLocalMachine("SOFTWARE\\Tarnwick Diagnostics", platform::kRegistryViewDefault);
  if (!err && key) {
    auto [password, valueErr] = platform::readRegistryString(*key, "InitialAdminPassword");
    if (!valueErr && !password.empty()) return {std::move(password), {}};
  }
  auto [bytes, rndErr] = randomBytes(32);
  if (rndErr) return {{}, rndErr};
  return {base64Encode(bytes), {}};
}

}  // namespace twk
