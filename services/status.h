#pragma once
// The status hand-off: any task hands a text to the window thread, which shows
// the last one handed over in the status line.
#include <string>
#include <string_view>

namespace twk {

// Any thread: translates, stores (the last writer wins) and posts WM_APP+1.
void setStatus(std::string_view text);

// The text handed over and not yet shown (for the windowless roles and tests).
std::string pendingStatusText();

// Takes the text handed over and not yet shown, leaving none; original, when
// given, receives the text as it was handed over (before translation).
std::string takePendingStatus(std::string* original = nullptr);

}  // namespace twk
