#include "online/log_redaction.h"

#include <algorithm>
#include <deque>
#include <mutex>

#include "common/secret_redaction.h"
#include "common/text.h"
#include "common/utf.h"
#include "online/bearer_token.h"

namespace twk {
namespace {

// A worker sees one token; the agent one per accepted request. The newest are kept.
constexpr std::size_t kMaxSecrets = 64;

std::mutex secretsMu;
std::deque<std::string> secrets;  // guarded by secretsMu

}  // namespace

bool longEnoughLogSecret(std::string_view secret) { return utf8Length(secret) >= kMinLogSecretCharacters; }

bool registerLogSecret(std::string_view secret) {
  if (!longEnoughLogSecret(secret)) return false;
  std::lock_guard lock(secretsMu);
  if (std::find(secrets.begin(), secrets.end(), secret) != secrets.end()) return true;
  secrets.emplace_back(secret);
  if (secrets.size() > kMaxSecrets) secrets.pop_front();
  return true;
}

std::string redactLogSecrets(std::string text) {
  std::vector<std::string> registered;
  {
    std::lock_guard lock(secretsMu);
    registered.assign(secrets.begin(), secrets.end());
  }
  if (registered.empty()) return text;
  const std::vector<std::string_view> views(registered.begin(), registered.end());
  return redactSecrets(text, views);
}

std::vector<std::string> registeredLogSecrets() {
  std::lock_guard lock(secretsMu);
  return {secrets.begin(), secrets.end()};
}

void restoreLogSecrets(std::vector<std::string> saved) {
  std::lock_guard lock(secretsMu);
  secrets.assign(std::make_move_iterator(saved.begin()), std::make_move_iterator(saved.end()));
}

BearerToken::BearerToken(std::string value) : value_(std::move(value)) {}

bool BearerToken::blank() const {
  return value_.find_first_not_of(" \t\r\n\v\f") == std::string::npos;
}

Result<std::string> BearerToken::authorizationHeader() const {
  if (holdsControlCharacter(value_)) return {{}, Error("the bearer token holds a control character")};
  return {"Bearer " + value_, {}};
}

bool BearerToken::longEnough() const { return longEnoughLogSecret(trimSpace(value_)); }

void BearerToken::keepOutOfLog() const {
  registerLogSecret(value_);
  registerLogSecret(trimSpace(value_));
}

}  // namespace twk
