#include "online/log_redaction.h"

#include <algorithm>
#include <deque>
#include <mutex>

#include "common/text.h"
#include "online/bearer_token.h"

namespace twk {
namespace {

// A worker sees one token; the agent one per request. The newest are kept.
constexpr std::size_t kMaxSecrets = 64;

std::mutex secretsMu;
std::deque<std::string> secrets;  // guarded by secretsMu

}  // namespace

void registerLogSecret(std::string_view secret) {
  if (secret.empty()) return;
  std::lock_guard lock(secretsMu);
  if (std::find(secrets.begin(), secrets.end(), secret) != secrets.end()) return;
  secrets.emplace_back(secret);
  if (secrets.size() > kMaxSecrets) secrets.pop_front();
}

std::string redactLogSecrets(std::string text) {
  std::lock_guard lock(secretsMu);
  for (const std::string& s : secrets) {
    for (std::size_t at = text.find(s); at != std::string::npos; at = text.find(s, at + kRedacted.size())) {
      text.replace(at, s.size(), kRedacted);
    }
  }
  return text;
}

BearerToken::BearerToken(std::string value) : value_(std::move(value)) {
  registerLogSecret(value_);
  registerLogSecret(trimSpace(value_));
}

bool BearerToken::blank() const {
  return value_.find_first_not_of(" \t\r\n\v\f") == std::string::npos;
}

}  // namespace twk
