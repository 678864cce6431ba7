#pragma once
// The status hand-off: any task hands a text to the window thread, which shows
// the last one handed over in the status line.
#include <string>
#include <string_view>

namespace twk {

// Any thread: translates, stores (the last writer wins) and posts WM_APP+1.
void setStatus(std::string_view text);

// Window thread: shows the pending text, if any, and clears it.
void drainPendingStatus();

// Window thread: shows the last status shown again, translated into the
// interface language when it is a known text (after a language change).
void reapplyLastStatus();
// Window thread: a new status line starts without a last status.
void forgetShownStatus();

// The text handed over and not yet shown (for the windowless roles and tests).
std::string pendingStatusText();

}  // namespace twk
