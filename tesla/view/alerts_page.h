#pragma once
// The Tesla part of the alerts page.

namespace twk {

// Window thread, when the alerts page is shown: its explanation text in the
// Tesla workspace.
void updateTeslaAlertsInfoText();

}  // namespace twk
