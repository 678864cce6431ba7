#pragma once
// The sessions page's list of saved files. Window thread only.

namespace twk {

// Refills the sessions list from the Sessions folder, newest first.
void refreshSessionList();

}  // namespace twk
