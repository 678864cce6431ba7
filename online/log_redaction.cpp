#include "online/log_redaction.h"

#include <algorithm>
#include <deque>
#include <mutex>

#include "common/text.h"
#include "common/utf.h"
#include "online/bearer_token.h"

namespace twk {
namespace {

// A worker sees one token; the agent one per accepted request. The newest are kept.
constexpr std::size_t kMaxSecrets = 64;

std::mutex secretsMu;
std::deque<std::string> secrets;  // guarded by secretsMu

// Marks [at, at + n) as taken when none of it is.
bool take(std::vector<bool>& taken, std::size_t at, std::size_t n) {
  if (std::any_of(taken.begin() + at, taken.begin() + at + n, [](bool t) { return t; })) return false;
  std::fill(taken.begin() + at, taken.begin() + at + n, true);
  return true;
}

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
  std::vector<std::string> byLength;
  {
    std::lock_guard lock(secretsMu);
    byLength.assign(secrets.begin(), secrets.end());
  }
  if (byLength.empty()) return text;
  // A longer secret may hold a shorter one: it goes first, whole.
  std::stable_sort(byLength.begin(), byLength.end(),
                   [](const std::string& a, const std::string& b) { return a.size() > b.size(); });
  // Bytes of markers already there, and of secrets found, are not looked at again.
  std::vector<bool> taken(text.size(), false);
  for (std::size_t at = text.find(kRedacted); at != std::string::npos; at = text.find(kRedacted, at + kRedacted.size()))
    take(taken, at, kRedacted.size());
  std::vector<std::pair<std::size_t, std::size_t>> found;  // start, length
  for (const std::string& s : byLength) {
    for (std::size_t at = text.find(s); at != std::string::npos; at = text.find(s, at + 1)) {
      if (take(taken, at, s.size())) found.emplace_back(at, s.size());
    }
  }
  if (found.empty()) return text;
  std::sort(found.begin(), found.end());
  std::string out;
  out.reserve(text.size());
  std::size_t from = 0;
  for (const auto& [at, n] : found) {
    out.append(text, from, at - from);
    out += kRedacted;
    from = at + n;
  }
  out.append(text, from, std::string::npos);
  return out;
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
