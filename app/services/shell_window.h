#pragma once
// The desktop program's main window as the services see it: the owner of
// every message box and the target of every posted application message.
#include <atomic>

#include "platform/window_system.h"

namespace twk {

// Set on WM_CREATE, before any task starts; 0 in the online roles.
extern std::atomic<platform::Handle> mainWindow;

}  // namespace twk
