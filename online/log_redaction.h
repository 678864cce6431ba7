#pragma once
// Secrets the technical log must never hold. Every bearer token is registered
// when it is made; each log line is scrubbed of all registered secrets.
#include <string>
#include <string_view>

namespace twk {

inline constexpr std::string_view kRedacted = "[redacted]";

void registerLogSecret(std::string_view secret);
// The text with every registered secret replaced by "[redacted]".
std::string redactLogSecrets(std::string text);

}  // namespace twk
