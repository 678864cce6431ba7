#pragma once
#include <string_view>

#include "platform/window_system.h"

namespace twk {

// The control created from a text key (the first one registered), 0 when none.
platform::Handle localizedControlForKey(std::string_view key);

}  // namespace twk
