#pragma once
// Commands whose work blocks (mail, printing, file export) run on a task of
// their own so that the window keeps responding. Window thread only.
#include <functional>

#include "platform/window_system.h"

namespace twk {

// Starts work on a task with button disabled; done then runs on the window
// thread, the button enabled again. While one runs for id a second call does
// nothing and returns false.
bool runCommandTask(int id, platform::Handle button, std::function<void()> work, std::function<void()> done = {});

// True while the task started for id runs.
bool commandTaskRunning(int id);

}  // namespace twk
