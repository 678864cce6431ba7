#pragma once
// The system's protection of secrets (Windows data protection): for the
// current user, only the same user on the same computer can read them back;
// for the machine, any user of the same computer can, and no other computer.
#include <cstdint>
#include <span>
#include <vector>

#include "common/error.h"

namespace twk::platform {

// Empty input is refused. Errors name the system call and its error text.
Result<std::vector<uint8_t>> protectForCurrentUser(std::span<const uint8_t> plain);
Result<std::vector<uint8_t>> unprotectForCurrentUser(std::span<const uint8_t> protectedBytes);

// The machine's scope, as the installer protects the installation's secrets.
Result<std::vector<uint8_t>> protectForMachine(std::span<const uint8_t> plain);
Result<std::vector<uint8_t>> unprotectForMachine(std::span<const uint8_t> protectedBytes);

}  // namespace twk::platform
