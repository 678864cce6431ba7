#include "online/log_redaction.h"

#include <algorithm>
#include <mutex>
#include <set>

#include "common/secret_text.h"
#include "common/text.h"
#include "common/utf.h"
#include "online/bearer_token.h"

namespace twk {
namespace {

// Some of the tokens and the matcher of them all.
struct LogSecretLayer {
  std::vector<std::string> tokens;
  std::shared_ptr<const SecretMatcher> matcher;

  explicit LogSecretLayer(std::vector<std::string> t) : tokens(std::move(t)) {
    const std::vector<std::string_view> views(tokens.begin(), tokens.end());
    matcher = std::make_shared<const SecretMatcher>(views);
  }
  ~LogSecretLayer() {
    for (std::string& t : tokens) wipeText(t);
  }
  LogSecretLayer(const LogSecretLayer&) = delete;
  LogSecretLayer& operator=(const LogSecretLayer&) = delete;
};
using Layers = std::vector<std::shared_ptr<const LogSecretLayer>>;

// A layer goes into the one before it once it holds a quarter as many tokens:
// few layers to read a text with, and each token is built into a matcher
// again only a few times over the life of the store.
constexpr std::size_t kLayerRatio = 4;

Layers withToken(Layers layers, std::string_view token) {
  layers.push_back(std::make_shared<const LogSecretLayer>(std::vector<std::string>{std::string(token)}));
  while (layers.size() >= 2 && layers.back()->tokens.size() * kLayerRatio >= layers[layers.size() - 2]->tokens.size()) {
    std::vector<std::string> joined = layers[layers.size() - 2]->tokens;
    joined.insert(joined.end(), layers.back()->tokens.begin(), layers.back()->tokens.end());
    layers.pop_back();
    layers.back() = std::make_shared<const LogSecretLayer>(std::move(joined));
  }
  return layers;
}

std::shared_ptr<const SecretRedactor> redactorOf(const Layers& layers) {
  std::vector<std::shared_ptr<const SecretMatcher>> matchers;
  for (const auto& l : layers) matchers.push_back(l->matcher);
  return std::make_shared<const SecretRedactor>(std::move(matchers));
}

// The agent keeps every token it accepted; a worker only its own. A new token
// is built into a matcher of its own, and layers are joined, outside mu: a
// log line never waits for that, and finds the token at once.
struct LogSecretStore {
  std::mutex building;  // held by whoever changes the layers, outside mu
  std::mutex mu;
  std::set<std::string, std::less<>> secrets;  // guarded by mu
  std::size_t bytes = 0;                       // guarded by mu
  bool withheld = false;                       // guarded by mu
  Layers layers;                               // guarded by mu
  std::shared_ptr<const SecretRedactor> redactor = redactorOf({});  // guarded by mu: of layers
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
  std::lock_guard build(s.building);
  Layers layers;
  {
    std::lock_guard lock(s.mu);
    if (s.secrets.find(secret) != s.secrets.end()) return true;
    if (s.bytes + secret.size() > kLogSecretsBytes) {
      s.withheld = true;
      return true;
    }
    layers = s.layers;
  }
  layers = withToken(std::move(layers), secret);
  std::shared_ptr<const SecretRedactor> redactor = redactorOf(layers);
  std::lock_guard lock(s.mu);
  s.secrets.emplace(secret);
  s.bytes += secret.size();
  s.layers = std::move(layers);
  s.redactor = std::move(redactor);
  return true;
}

LogSecrets currentLogSecrets() {
  LogSecretStore& s = store();
  std::lock_guard lock(s.mu);
  return {s.redactor, s.withheld};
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
  std::lock_guard build(s.building);
  std::size_t bytes = 0;
  for (const std::string& secret : saved) bytes += secret.size();
  Layers layers;
  if (!saved.empty()) layers.push_back(std::make_shared<const LogSecretLayer>(saved));
  std::shared_ptr<const SecretRedactor> redactor = redactorOf(layers);
  std::lock_guard lock(s.mu);
  s.secrets = {std::make_move_iterator(saved.begin()), std::make_move_iterator(saved.end())};
  s.bytes = bytes;
  s.withheld = false;
  s.layers = std::move(layers);
  s.redactor = std::move(redactor);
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
