/*
 * Changes the interface language while the window is open: the combo's selection is stored in
 * uiLanguage, then applyLanguage goes through the window's texts. The order matters, because the
 * keyed texts are written first and the live state and workspace captions then replace them where
 * they share a control. Layout follows the new texts, since box sizes depend on their widths.
 */
#include "app/language_switch.h"

#include <array>
#include <string_view>

#include "app/control_handles.h"
#include "services/language.h"
#include "app/layout.h"
#include "app/localized_controls.h"
#include "app/main_window.h"
#include "app/redraw_bracket.h"
#include "app/redraw_seams.h"
#include "app/status.h"
#include "services/text_tables.h"
#include "app/theme.h"
#include "app/ui_ops.h"
#include "platform/win_messages.h"
#include "services/workspace.h"
#include "link/signal_map.h"
#include "link/view/connection_page.h"
#include "tesla/tesla_state.h"
#include "tesla/view/alerts_page.h"
#include "tesla/view/battery_page.h"
#include "tesla/view/platform_controls.h"
#include "vehicle/vehicle_profile.h"

namespace twk {
namespace {

using Texts = std::array<std::string_view, 5>;  // Polish, English, German, Russian, Czech

// The entries must keep the order of Texts: a swapped pair compiles and shows the wrong language,
// and a missing last entry becomes an empty text.
std::string pick(const Texts& t) { return localizedStatus(t[0], t[1], t[2], t[3], t[4]); }

constexpr std::size_t kStartScreenSize = 11;
// Counted from zero in the start list: title 0, subtitle 1, TESLA 2, RENAULT 3, AUTO 4.
constexpr std::size_t kAutoTilePosition = 4;

// The live texts that sit in keyed controls: re-texting put the start texts
// there, so the state they stood for is shown again, by the same rule that
// gave it at first.
void reapplyLiveTexts() {
  // An empty lamp text means no state has been shown yet, so the keyed start text stays.
  if (!lampText().empty()) setText(lampTextLabel, lampText());
  reapplyLastStatus();
  reapplyProcedureStatus();
  showBMSButtonCaption();
  showSimulatorCaption();
  updateAlertsInfoText();
}

}  // namespace

void applyStartScreenLanguage() {
  // Until the start screen is built the list is too short, and indexing the AUTO tile would read
  // past its end.
  if (startScreenControls.size() < kStartScreenSize) return;
  setText(startSubtitleLabel,
          pick({"Wybierz markę pojazdu lub użyj automatycznego wykrywania",
                "Select the vehicle brand or use automatic detection",
                "Fahrzeugmarke wählen oder automatische Erkennung verwenden",
                "Выберите марку автомобиля или используйте автоматическое определение",
                "Vyberte značku vozidla nebo použijte automatické rozpoznání"}));
  setText(startScreenControls[kAutoTilePosition],
          pick({"AUTO — WYKRYJ POJAZD", "AUTO — DETECT VEHICLE", "AUTO — FAHRZEUG ERKENNEN", "АВТО — ОПРЕДЕЛИТЬ АВТО",
                "AUTO — ROZPOZNAT VOZIDLO"}));
  setText(startInfoButton, pick({"Informacje", "Information", "Informationen", "Информация", "Informace"}));
  setText(startSettingsButton, pick({"Ustawienia", "Settings", "Einstellungen", "Настройки", "Nastavení"}));
}

void applyLanguage() {
  // Every text of the window changes: the window repaints once, at the end,
  // not every visible control as its text is set.
  RedrawBracket bracket;
  applyStartScreenLanguage();
  // Has to run before the live texts are reapplied, or it would overwrite them with the start
  // texts.
  for (const auto& [control, key] : localizedControls()) setText(control, tr(key));
  reapplyLiveTexts();

  // Brand 2 is the Tesla workspace, where the battery entry and tile name the 3/Y pack because S/X
  // has its own controls.
  if (workspaceBrand.load() == 2) {
    if (navButtons.size() > 2) {
      setText(navButtons[2], pick({"▣  Bateria HV 3/Y", "▣  HV Battery 3/Y", "▣  HV-Batterie 3/Y", "▣  HV-батарея 3/Y",
                                   "▣  HV baterie 3/Y"}));
    }
    setText(dashBattery3YTile,
            pick({"BATERIA HV 3/Y", "HV BATTERY 3/Y", "HV-BATTERIE 3/Y", "HV-БАТАРЕЯ 3/Y", "HV BATERIE 3/Y"}));
  }
  if (signalMapStatusLabel) {
    setText(signalMapStatusLabel, currentVehicleProfileMode() == 3 ? renaultProfileStatusText() : signalMapStatusText());
  }
  refreshVehicleProfileCombo();
  if (themeCombo) {
    // Emptying the combo also drops its selection, so the theme is selected again after the
    // refill. Item positions double as theme numbers, light 0 and dark 1, so the two adds must
    // keep their order. Selecting by message sends no change notification, so the theme is not
    // applied a second time.
    const int theme = uiTheme.load();
    sendMessage(themeCombo, win::CB_RESETCONTENT, 0, 0);
    comboAdd(themeCombo, tr("themeLight"));
    comboAdd(themeCombo, tr("themeDark"));
    sendMessage(themeCombo, win::CB_SETCURSEL, static_cast<platform::WParam>(theme), 0);
  }
  if (versionLabel) {
    setText(versionLabel, pick({"Wersja:", "Version:", "Version:", "Версия:", "Verze:"}) + " v0.7.1 MULTI-BRAND");
  }
  // Besides fitting the boxes to the new title and badge widths, the layout rewrites the module
  // names and group counts in the new language.
  if (batteryCellCount > 0) layoutControls(mainWindow.load());
  populateBatteryModules();
  if (vitalsList) refreshVitalsSnapshot(false);
  {
    // The inner braces limit this object's lifetime to the updateConnectionUI call; the updates
    // below run without it.
    const LanguageChangeOfStateTexts change;
    updateConnectionUI();
  }
  showFrameLossLine(droppedFramesInSession());
  // The dashboard's vehicle line, as the next tick would put it back.
  updatePlatformAvailabilityUI();
}

void setLanguageFromCombo() {
  // A missing combo gives -1, the same value CB_GETCURSEL returns when nothing is selected, and
  // both fall back to language 0, Polish.
  const platform::LResult selection = languageCombo ? sendMessage(languageCombo, win::CB_GETCURSEL, 0, 0) : -1;
  const int language = (selection >= 0 && selection <= 4) ? static_cast<int>(selection) : 0;
  // Choosing the current language again ends here, which spares re-texting the whole window.
  if (language == uiLanguage.load()) return;
  // Stored before applyLanguage, whose lookups take no language argument and so depend on the
  // current setting.
  uiLanguage = language;
  applyLanguage();
}

}  // namespace twk
