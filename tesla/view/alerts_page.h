#pragma once
// The Tesla part of the alerts page.

namespace twk {

// Window thread, when the alerts page is shown and after a language change:
// its explanation text, the Tesla one in the Tesla workspace and the key's
// own elsewhere.
void updateAlertsInfoText();

}  // namespace twk
