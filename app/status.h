#pragma once
// The status line: the window thread shows what the status hand-off holds.
#include "app/services/status.h"

namespace twk {

// Window thread: shows the pending text, if any, and clears it.
void drainPendingStatus();

}  // namespace twk
