#pragma once
// The system's cryptographically secure random source.
#include <cstdint>
#include <span>

#include "common/error.h"

namespace twk::platform {

// Fills out with random bytes; an error when the source fails.
Error secureRandom(std::span<uint8_t> out);

}  // namespace twk::platform
