#pragma once
// The status line: the window thread shows what the status hand-off holds.
#include "services/status.h"

namespace twk {

// Window thread: shows the pending text, if any, and clears it.
void drainPendingStatus();

// Window thread: shows the last status shown again, in the interface language
// (after a language change).
void reapplyLastStatus();
// Window thread: a new status line starts without a last status.
void forgetShownStatus();

}  // namespace twk
