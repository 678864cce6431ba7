#include "online/log_redaction.h"

#include <algorithm>
#include <condition_variable>
#include <mutex>
#include <set>

#include "common/secret_text.h"
#include "common/sync.h"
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

// A layer goes into the one before it once the layers after it hold a
// quarter as many tokens: few layers to read a text with, and each token is
// built into a matcher again only a few times over the life of the store.
constexpr std::size_t kLayerRatio = 4;

// Where the layers from here to the last want joining into one; none when
// it is the last layer itself.
std::size_t joinFrom(const Layers& layers) {
  if (layers.empty()) return 0;
  std::size_t from = layers.size() - 1;
  std::size_t after = layers[from]->tokens.size();
  while (from > 0 && after * kLayerRatio >= layers[from - 1]->tokens.size()) {
    --from;
    after += layers[from]->tokens.size();
  }
  return from;
}

std::shared_ptr<const SecretRedactor> redactorOf(const Layers& layers) {
  std::vector<std::shared_ptr<const SecretMatcher>> matchers;
  for (const auto& l : layers) matchers.push_back(l->matcher);
  return std::make_shared<const SecretRedactor>(std::move(matchers));
}

// The agent keeps every token it accepted; a worker only its own. A new token
// is built into a matcher of its own outside mu, and the log finds it at
// once; layers are joined by a task of their own, which swaps the joined one
// in for the layers it was built of: neither a log line nor the request that
// brought the token waits for a join, whose time is in the store's size.
struct LogSecretStore {
  std::mutex building;  // held by whoever adds a token or restores, outside mu
  std::mutex mu;
  std::set<std::string, std::less<>> secrets;  // guarded by mu
  std::size_t bytes = 0;                       // guarded by mu
  bool withheld = false;                       // guarded by mu
  Layers layers;                               // guarded by mu
  std::shared_ptr<const SecretRedactor> redactor = redactorOf({});  // guarded by mu: of layers
  bool joining = false;                        // guarded by mu: the join task runs
  std::condition_variable joined;              // joining became false
};

// Never destroyed: the join task may still run as the process ends.
LogSecretStore& store() {
  static LogSecretStore* s = new LogSecretStore;
  return *s;
}

void setLayersLocked(LogSecretStore& s, Layers layers, std::shared_ptr<const SecretRedactor> redactor) {
  s.layers = std::move(layers);
  s.redactor = std::move(redactor);
}

// Joins layers until none want it. A restore or another join may have
// changed the layers meanwhile: the joined layer goes in only where the very
// layers it was built of still stand.
void joinLayers() {
  LogSecretStore& s = store();
  while (true) {
    Layers layers;
    {
      std::lock_guard lock(s.mu);
      layers = s.layers;
      if (joinFrom(layers) + 1 >= layers.size()) {
        s.joining = false;
        s.joined.notify_all();
        return;
      }
    }
    const std::size_t from = joinFrom(layers);
    std::vector<std::string> joined;
    for (std::size_t i = from; i < layers.size(); ++i) {
      joined.insert(joined.end(), layers[i]->tokens.begin(), layers[i]->tokens.end());
    }
    auto layer = std::make_shared<const LogSecretLayer>(std::move(joined));
    std::lock_guard lock(s.mu);
    const Layers& now = s.layers;
    if (now.size() < layers.size() || !std::equal(layers.begin(), layers.end(), now.begin())) continue;
    Layers next(now.begin(), now.begin() + static_cast<std::ptrdiff_t>(from));
    next.push_back(std::move(layer));
    next.insert(next.end(), now.begin() + static_cast<std::ptrdiff_t>(layers.size()), now.end());
    std::shared_ptr<const SecretRedactor> redactor = redactorOf(next);
    setLayersLocked(s, std::move(next), std::move(redactor));
  }
}

}  // namespace

bool longEnoughLogSecret(std::string_view secret) { return utf8Length(secret) >= kMinLogSecretCharacters; }

bool registerLogSecret(std::string_view secret) {
  if (!longEnoughLogSecret(secret) || secret.size() > kMaxLogSecretBytes) return false;
  LogSecretStore& s = store();
  std::lock_guard build(s.building);
  {
    std::lock_guard lock(s.mu);
    if (s.secrets.find(secret) != s.secrets.end()) return true;
    if (s.bytes + secret.size() > kLogSecretsBytes) {
      s.withheld = true;
      return true;
    }
  }
  auto layer = std::make_shared<const LogSecretLayer>(std::vector<std::string>{std::string(secret)});
  bool startJoin = false;
  {
    // Onto the layers as they stand now: a join may have ended meanwhile.
    std::lock_guard lock(s.mu);
    s.secrets.emplace(secret);
    s.bytes += secret.size();
    Layers layers = s.layers;
    layers.push_back(std::move(layer));
    std::shared_ptr<const SecretRedactor> redactor = redactorOf(layers);
    setLayersLocked(s, std::move(layers), std::move(redactor));
    startJoin = !s.joining && joinFrom(s.layers) + 1 < s.layers.size();
    s.joining = s.joining || startJoin;
  }
  if (startJoin) startTask(joinLayers);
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
  setLayersLocked(s, std::move(layers), std::move(redactor));
}

bool waitLogSecretJoins(std::chrono::milliseconds limit) {
  LogSecretStore& s = store();
  std::unique_lock lock(s.mu);
  return s.joined.wait_for(lock, limit, [&] { return !s.joining; });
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
