#pragma once
// The desktop program's main window as the services see it: the owner of
// every message box and the target of every posted application message.
#include <atomic>
#include <functional>

#include "platform/window_system.h"

namespace twk {

// Set on WM_CREATE, before any task starts; 0 in the online roles.
extern std::atomic<platform::Handle> mainWindow;

// Runs fn on the window thread and returns when it has run: a task sends it
// to the main window (WM_APP+5), the window thread itself runs it at once.
// Without a main window it runs on the caller. The window thread must never
// wait for a task that is inside this call.
void runOnWindowThread(const std::function<void()>& fn);

}  // namespace twk
