#pragma once
#include "platform/window_system.h"

namespace twk {

// Places every control for the window's client size (WM_SIZE and later changes).
void layoutControls(platform::Handle window);

// The battery page's title and platform badge again, after a new text: their
// boxes and fonts follow their texts (the main window's workspace only).
void placeBatteryHeader();
// The lamps and the lamp text again, after a new lamp text: a long one gets
// the room it needs.
void placeLampRow();

}  // namespace twk
