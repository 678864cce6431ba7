#include "app/settings_panels.h"

#include "app/controls.h"
#include "app/navigation.h"
#include "app/ui_ops.h"
#include "report/mail_settings.h"

namespace twk {

bool adminUnlocked = false;

namespace {

void showSubPanel(const ControlList& panel) {
  hideSettingsSubPanels();
  setControlsVisible({settingsBrightnessButton, settingsAdminButton}, false);
  setControlsVisible({settingsBackButton}, true);
  setControlsVisible(panel, true);
}

}  // namespace

void hideSettingsSubPanels() {
  for (const ControlList* panel : {&brightnessPanel, &adminLoginPanel, &adminResetPanel, &adminPanel}) {
    setControlsVisible(*panel, false);
  }
}

void showSettingsMain() {
  hideSettingsSubPanels();
  setControlsVisible({settingsBrightnessButton, settingsAdminButton}, true);
  setControlsVisible({settingsBackButton}, false);
  // No typed secret outlives leaving a panel; the recipient field keeps its text.
  for (platform::Handle h :
       {adminPasswordEdit, adminResetCodeEdit, adminResetPasswordEdit, adminNewPasswordEdit, smtpPasswordEdit}) {
    setText(h, "");
  }
}

void showSettingsBrightness() { showSubPanel(brightnessPanel); }
void showSettingsAdminLogin() { showSubPanel(adminLoginPanel); }
void showSettingsAdminReset() { showSubPanel(adminResetPanel); }

void showSettingsAdminPanel() {
  showSubPanel(adminPanel);
  // The installation may have been set up since the window opened.
  const MailSettings mail = mailSettings();
  setText(smtpServerLabel, smtpServerLine(mail));
  setText(adminNoteLabel, adminResetNote(mail));
  setText(smtpPasswordStatusLabel, smtpPasswordStatusText());
  // The file is the user's own: the address is checked again each time it is shown.
  setText(reportRecipientEdit, loadReportRecipient());
}

void refuseAdminLogin() {
  // A refused password is not left in the field for the next person at the bench.
  setText(adminPasswordEdit, "");
  showMessage("Administrator", "Nieprawidłowe hasło administratora.", 16);
}

}  // namespace twk
