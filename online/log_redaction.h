#pragma once
// Secrets the technical log must never hold. The bearer token of every run
// request that was accepted is registered; every value that goes into a log
// line is scrubbed of all registered secrets, in every form a peer may write
// them (common/secret_redaction.h).
#include <cstddef>
#include <string>
#include <string_view>
#include <vector>

namespace twk {

// No credential is shorter; scrubbing a shorter text would shred the log.
inline constexpr std::size_t kMinLogSecretCharacters = 8;

// Whether a secret of this length may be registered (characters, not bytes).
bool longEnoughLogSecret(std::string_view secret);
// False, and nothing registered, for a secret shorter than kMinLogSecretCharacters.
bool registerLogSecret(std::string_view secret);
// The text with every registered secret, in every form, replaced by "[redacted]"
// (redactSecrets).
std::string redactLogSecrets(std::string text);

// Tests: the registered secrets, and putting a saved set back.
std::vector<std::string> registeredLogSecrets();
void restoreLogSecrets(std::vector<std::string> saved);

}  // namespace twk
