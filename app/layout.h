#pragma once
#include "platform/window_system.h"

namespace twk {

// Places every control for the window's client size (WM_SIZE and later changes).
void layoutControls(platform::Handle window);

}  // namespace twk
