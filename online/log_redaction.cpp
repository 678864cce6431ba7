#include "online/log_redaction.h"

#include <algorithm>
#include <mutex>
#include <set>

#include "common/text.h"
#include "common/utf.h"
#include "online/bearer_token.h"

namespace twk {
namespace {

// The agent keeps every token it accepted; a worker only its own.
struct LogSecretStore {
  std::mutex mu;
  std::set<std::string, std::less<>> secrets;  // guarded by mu
  std::size_t bytes = 0;                       // guarded by mu
  bool withheld = false;                       // guarded by mu
  std::shared_ptr<const SecretRedactor> redactor;  // guarded by mu; none until asked for after a change

  std::shared_ptr<const SecretRedactor> redactorLocked() {
    if (!redactor) {
      const std::vector<std::string_view> views(secrets.begin(), secrets.end());
      redactor = std::make_shared<const SecretRedactor>(views);
    }
    return redactor;
  }
};

LogSecretStore& store() {
  static LogSecretStore s;
  return s;
}

}  // namespace

bool longEnoughLogSecret(std::string_view secret) { return utf8Length(secret) >= kMinLogSecretCharacters; }

bool registerLogSecret(std::string_view secret) {
  if (!longEnoughLogSecret(secret) || secret.size() > kMaxLogSecretBytes) return false;
  LogSecretStore& s = store();
  std::lock_guard lock(s.mu);
  if (s.secrets.find(secret) != s.secrets.end()) return true;
  if (s.bytes + secret.size() > kLogSecretsBytes) {
    s.withheld = true;
    return true;
  }
  s.secrets.emplace(secret);
  s.bytes += secret.size();
  s.redactor.reset();
  return true;
}

LogSecrets currentLogSecrets() {
  LogSecretStore& s = store();
  std::lock_guard lock(s.mu);
  return {s.redactorLocked(), s.withheld};
}

bool logOutsideTextsWithheld() {
  LogSecretStore& s = store();
  std::lock_guard lock(s.mu);
  return s.withheld;
}

std::string redactLogSecrets(std::string_view text) { return currentLogSecrets().redactor->redact(text); }

std::vector<std::string> registeredLogSecrets() {
  LogSecretStore& s = store();
  std::lock_guard lock(s.mu);
  return {s.secrets.begin(), s.secrets.end()};
}

void restoreLogSecrets(std::vector<std::string> saved) {
  LogSecretStore& s = store();
  std::lock_guard lock(s.mu);
  s.secrets.clear();
  s.bytes = 0;
  for (std::string& secret : saved) {
    s.bytes += secret.size();
    s.secrets.insert(std::move(secret));
  }
  s.withheld = false;
  s.redactor.reset();
}

BearerToken::BearerToken(std::string value) : value_(std::move(value)) {}

bool BearerToken::blank() const {
  return value_.find_first_not_of(" \t\r\n\v\f") == std::string::npos;
}

bool BearerToken::visibleAscii() const {
  return std::all_of(value_.begin(), value_.end(), [](char c) { return c >= 0x21 && c <= 0x7E; });
}

Result<std::string> BearerToken::authorizationHeader() const {
  if (!visibleAscii()) return {{}, Error("the bearer token holds a character other than visible ASCII")};
  return {"Bearer " + value_, {}};
}

bool BearerToken::longEnough() const { return longEnoughLogSecret(trimSpace(value_)); }

void BearerToken::keepOutOfLog() const { registerLogSecret(value_); }

}  // namespace twk
