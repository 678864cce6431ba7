#pragma once
// Secrets the technical log must never hold. The bearer token of every run
// request that was accepted is registered, for the life of the process; every
// value that goes into a log line is scrubbed of all registered secrets, in
// every form a peer may write them, Base64 among them (common/
// secret_matcher.h). Registering costs time in the token's own length, not
// in the store's: tokens are kept in a few matchers, not one of them all.
// Only the agent knows every token: its workers hand their lines to it
// (online/log_forwarding.h).
#include <chrono>
#include <cstddef>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "common/secret_redaction.h"

namespace twk {

// No credential is shorter; scrubbing a shorter text would shred the log.
inline constexpr std::size_t kMinLogSecretCharacters = 8;
// No accepted token is longer (kMaxTokenBytes).
inline constexpr std::size_t kMaxLogSecretBytes = 16 * 1024;
// All registered secrets together. Past it a secret is not kept: from then on
// no text from outside goes into the log at all, so none can carry a token.
inline constexpr std::size_t kLogSecretsBytes = 256 * 1024;

// Whether a secret of this length may be registered (characters, not bytes).
bool longEnoughLogSecret(std::string_view secret);
// False, and nothing registered, for a secret shorter than
// kMinLogSecretCharacters or longer than kMaxLogSecretBytes. One that would
// pass kLogSecretsBytes withholds every outside text from the log instead.
bool registerLogSecret(std::string_view secret);

// What scrubs a value now: the registered secrets, or nothing may be logged.
struct LogSecrets {
  std::shared_ptr<const SecretRedactor> redactor;
  bool withheld = false;  // kLogSecretsBytes was reached
};
LogSecrets currentLogSecrets();
bool logOutsideTextsWithheld();

// The text with every registered secret, in every form, replaced by "[redacted]".
std::string redactLogSecrets(std::string_view text);

// Tests: the registered secrets, and putting a saved set back (which also
// lets outside texts into the log again).
std::vector<std::string> registeredLogSecrets();
void restoreLogSecrets(std::vector<std::string> saved);
// Tests: true once no join of layers runs, within the limit.
bool waitLogSecretJoins(std::chrono::milliseconds limit);

}  // namespace twk
