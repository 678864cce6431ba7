#pragma once
// The controls of the main window. They are created once, at window creation,
// and live as long as the window.
#include "platform/window_system.h"

namespace twk {

extern platform::Handle statusLine;
extern platform::Handle vitalsList;
extern platform::Handle batteryPlatformBadge;

// Builds the control tree on WM_CREATE.
void createControls(platform::Handle window);

}  // namespace twk
