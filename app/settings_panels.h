#pragma once
// The settings page's menu and its four sub-panels, at most one of them
// visible; the back button is visible exactly while a sub-panel is.
// Window thread only.

namespace twk {

// The administrator panel may be shown; never stored.
extern bool adminUnlocked;

void hideSettingsSubPanels();
void showSettingsMain();
void showSettingsBrightness();
void showSettingsAdminLogin();
void showSettingsAdminReset();
void showSettingsAdminPanel();
// A refused administrator login: clears the password field and says so in an error box.
void refuseAdminLogin();

}  // namespace twk
