#pragma once
// The system's protection of secrets for the current user (Windows data
// protection): only the same user on the same computer can read them back.
#include <cstdint>
#include <span>
#include <vector>

#include "common/error.h"

namespace twk::platform {

// Empty input is refused. Errors name the system call and its error text.
Result<std::vector<uint8_t>> protectForCurrentUser(std::span<const uint8_t> plain);
Result<std::vector<uint8_t>> unprotectForCurrentUser(std::span<const uint8_t> protectedBytes);

}  // namespace twk::platform
