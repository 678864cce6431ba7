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

namespace twk {

// Controls the frame drain writes (0 until the pages that hold them exist).
extern platform::Handle vinBadge;
extern platform::Handle dashStatusLine;
extern platform::Handle connectionStateText;
extern platform::Handle canFrameList;
extern platform::Handle canFrameCountLabel;
extern platform::Handle canFilterEdit;
extern platform::Handle liveList;
extern platform::Handle alertsList;
extern platform::Handle sessionList;
extern platform::Handle lampLabels[3];  // red, yellow, green
extern platform::Handle lampTextLabel;
extern platform::Handle deviceEdit, deviceCombo;
extern platform::Handle canSpeedCombo, busProfileCombo;

constexpr int kCellTileCount = 198;
// The battery cell tiles and their colour states (0 no data, 1 OK, 2 warning, 3 error).
extern platform::Handle cellLabels[kCellTileCount];
extern int cellStates[kCellTileCount];

}  // namespace twk
