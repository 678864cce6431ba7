/*
 * Lets a test run the window's code as if no window had been made, and puts the process-wide state
 * back afterwards. The constructor copies the globals into members and then empties them; the
 * destructor first drops what the test left behind, then writes the copies back. Both walk the
 * same list of single handles, so a slot stands for the same control each way. A second guard
 * swaps the program folder for the length of its own scope.
 */
#include "testsupport/window_state.h"

#include "app/localized_controls.h"
#include "app/navigation.h"
#include "app/status.h"
#include "link/view/connection_page.h"
#include "link/view/procedure_page.h"
#include "services/app_settings.h"
#include "services/folders.h"
#include "services/language.h"
#include "services/shell_window.h"
#include "services/workspace.h"

namespace twk::testing {
namespace {

// The single controls the language change, the theme and the lamp touch.
std::array<platform::Handle*, 24> singleControls() {
  // Slot i here is saved in single_[i], so a control added to the list needs the array size raised
  // here and in the class.
  return {&backButton,          &languageCombo,        &themeCombo,          &statusLine,
          &lampTextLabel,       &vinBadge,             &sidebarLogoImage,    &sidebarNoticeLabel,
          &versionLabel,        &dashBattery3YTile,    &procedureStatusLabel, &startSubtitleLabel,
          &startInfoButton,     &startSettingsButton,  &signalMapStatusLabel, &vehicleProfileCombo,
          &vitalsList,          &connectionStateText,  &dashStatusLine,      &canFrameLossLabel,
          &bmsStartButton,      &simulatorButton,      &navBatterySXButton,  &cellLabels[0]};
}

// The live texts a language change shows again, with no control to show them in.
void forgetLiveTexts() {
  clearLocalizedControls();
  forgetShownStatus();
  forgetProcedureStatus();
}

}  // namespace

// The copies are taken in the initializer list, before the body empties anything; this matters for
// the lamp too, which the body sets to red.
ScopedWindowState::ScopedWindowState()
    : pages_(twk::pages),
      navButtons_(twk::navButtons),
      startScreenControls_(twk::startScreenControls),
      lampLabels_(twk::lampLabels),
      mainWindow_(mainWindow.load()),
      language_(uiLanguage.load()),
      theme_(uiTheme.load()),
      workspace_(workspaceBrand.load()),
      savedProfile_(savedVehicleProfile.load()),
      batteryView_(batteryView),
      lampColour_(lampColor()),
      lampText_(lampText()) {
  for (auto& page : twk::pages) page.clear();
  twk::navButtons.clear();
  twk::startScreenControls.clear();
  twk::lampLabels = {};
  const auto singles = singleControls();
  for (std::size_t i = 0; i < singles.size(); ++i) single_[i] = std::exchange(*singles[i], 0);
  mainWindow = 0;
  uiLanguage = 0;
  uiTheme = 0;
  workspaceBrand = -1;
  savedVehicleProfile = 0;
  batteryView = 0;
  setLamp("red", "");  // no control to show it in: the lamp's state alone
  forgetLiveTexts();
}

ScopedWindowState::~ScopedWindowState() {
  const auto singles = singleControls();
  // Handles go to 0 before setLamp below, so putting the lamp's colour and text back reaches no
  // control the test made. The saved handles return only after that.
  for (platform::Handle* h : singles) *h = 0;
  twk::lampLabels = {};
  mainWindow = 0;
  workspaceBrand = -1;
  setLamp(lampColour_, lampText_);
  forgetLiveTexts();
  twk::pages = pages_;
  twk::navButtons = navButtons_;
  twk::startScreenControls = startScreenControls_;
  twk::lampLabels = lampLabels_;
  for (std::size_t i = 0; i < singles.size(); ++i) *singles[i] = single_[i];
  mainWindow = mainWindow_;
  uiLanguage = language_;
  uiTheme = theme_;
  workspaceBrand = workspace_;
  savedVehicleProfile = savedProfile_;
  batteryView = batteryView_;
}

ScopedProgramFolder::ScopedProgramFolder() {
  initFolders();  // once per process: it would otherwise set the folder later, over this one
  // The swap comes before the built-in files are written, so that they land in the new folder.
  saved_ = std::exchange(appDir, folder_.text());
  writeMissingBuiltinFiles();
}

// This body runs before folder_ is destroyed, so appDir has stopped naming that folder by then.
ScopedProgramFolder::~ScopedProgramFolder() { appDir = saved_; }

}  // namespace twk::testing
