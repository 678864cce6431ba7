#pragma once
// The main window: its procedure, the 200 ms timer tick and the orderly shutdown.
#include "services/shell_window.h"
#include "platform/window_system.h"

namespace twk {

// The pack picture of the battery page; deleted on WM_DESTROY.
extern platform::Handle packBitmap;

constexpr platform::WParam kMainTimerId = 1;
constexpr uint32_t kMainTimerMilliseconds = 200;
inline constexpr const char* kMainWindowClass = "TarnwickDiagnosticsV060MultiBrand";

platform::LResult windowProc(platform::Handle window, uint32_t message, platform::WParam wParam,
                             platform::LParam lParam);

// One timer tick; a tick that arrives while one runs (a nested message loop
// inside a message box) is skipped.
void timerTick();

// Stops the CAN work before the window is destroyed (WM_CLOSE).
void shutdown();

}  // namespace twk
