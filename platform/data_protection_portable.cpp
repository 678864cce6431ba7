/*
 * Gives systems other than Windows the same four calls, each of which fails on every input. A
 * caller gets an empty vector with the error, never its own bytes back unprotected.
 */
#ifndef _WIN32
#include "platform/data_protection.h"

namespace twk::platform {

// Only Windows keeps secrets for a user; elsewhere nothing can be protected.
Result<std::vector<uint8_t>> protectForCurrentUser(std::span<const uint8_t> plain) {
  // Tested first, so empty input is reported as such and not as a missing system feature; the
  // other three keep the same order.
  if (plain.empty()) return {{}, Error("empty SMTP password")};
  return {{}, Error("CryptProtectData: not available on this system")};
}

Result<std::vector<uint8_t>> unprotectForCurrentUser(std::span<const uint8_t> protectedBytes) {
  if (protectedBytes.empty()) return {{}, Error("empty encrypted SMTP password")};
  return {{}, Error("CryptUnprotectData: not available on this system")};
}

Result<std::vector<uint8_t>> protectForMachine(std::span<const uint8_t> plain) {
  if (plain.empty()) return {{}, Error("empty secret")};
  return {{}, Error("CryptProtectData: not available on this system")};
}

Result<std::vector<uint8_t>> unprotectForMachine(std::span<const uint8_t> protectedBytes) {
  if (protectedBytes.empty()) return {{}, Error("empty protected secret")};
  return {{}, Error("CryptUnprotectData: not available on this system")};
}

}  // namespace twk::platform
#endif
