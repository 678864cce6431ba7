#pragma once
// The CAN recorder page's texts.
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

#include "common/can_frame.h"

namespace twk {

// The identifier typed in the filter field, nothing when empty or unreadable.
std::optional<uint32_t> parseHexFilter(std::string_view text);
// One row of the CAN frame list.
std::string formatFrame(const CANFrame& frame);

}  // namespace twk
