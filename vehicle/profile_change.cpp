/*
 * Switches the program to another vehicle profile in a fixed order: the mode is normalised and may
 * be refused, running readers are stopped, the runtime's modes, decoders and detector are reset
 * under its lock, the choice is saved, and a reader is started if a connection is open. Effects on
 * the window go through optional function pointers, so each is tested before it is called.
 */
#include "vehicle/profile_change.h"

#include <mutex>

#include "services/app_settings.h"
#include "services/language.h"
#include "services/status.h"
#include "services/workspace.h"
#include "link/active_connection.h"
#include "vehicle/frame_queue.h"
#include "tesla/bms_request.h"
#include "vehicle/brand_readers.h"
#include "vehicle/procedure_session.h"
#include "vehicle/renault_readers.h"
#include "vehicle/renault_steps.h"
#include "vehicle/runtime.h"
#include "vehicle/vehicle_profile.h"

namespace twk {
namespace {

VehicleProfileScreen screen;


void warnProcedureActive() {
  static const char* const kTitle[] = {"Profil pojazdu", "Vehicle profile", "Fahrzeugprofil", "Профиль автомобиля",
                                       "Profil vozidla"};
  static const char* const kText[] = {
      "Najpierw zakończ aktywną procedurę Tesli. Profil Renault Zoe nie zostanie włączony, dopóki procedura może "
      "wysyłać dane.",
      "Finish the active Tesla procedure first. The Renault Zoe profile will not be enabled while a procedure may "
      "still transmit.",
      "Beenden Sie zuerst die aktive Tesla-Prozedur. Das Renault-Zoe-Profil wird nicht aktiviert, solange eine "
      "Prozedur noch senden kann.",
      "Сначала завершите активную процедуру Tesla. Профиль Renault Zoe не будет включён, пока процедура ещё может "
      "передавать данные.",
      "Nejprve ukončete aktivní proceduru Tesla. Profil Renault Zoe nebude zapnut, dokud procedura může stále "
      "vysílat."};
  // One slot indexes both tables, so their entries must keep the same language order.
  const int slot = languageSlot(uiLanguage.load());
  if (screen.warn) screen.warn(kTitle[slot], kText[slot]);
}

}  // namespace

// True means the switch must be abandoned. The combo is set back before the warning, because the
// selected profile has not changed and the combo must not go on showing the refused one.
bool refuseRenaultZoeProfile() {
  if (!serviceProcedureActive()) return false;
  if (screen.refreshCombo) screen.refreshCombo();
  warnProcedureActive();
  return true;
}

void installVehicleProfileScreen(const VehicleProfileScreen& s) { screen = s; }
const VehicleProfileScreen& vehicleProfileScreen() { return screen; }

std::string vehicleProfileStatusText(int profile, int language, int workspace) {
  static const char* const kRenault[] = {
      "Renault Zoe: aktywny odczyt LBC tylko do odczytu — Phase 1: 0x21, Phase 2: UDS 0x22.",
      "Renault Zoe: read-only LBC polling active — Phase 1: 0x21, Phase 2: UDS 0x22.",
      "Renault Zoe: schreibgeschütztes LBC-Polling aktiv — Phase 1: 0x21, Phase 2: UDS 0x22.",
      "Renault Zoe: активен режим LBC только для чтения — Phase 1: 0x21, Phase 2: UDS 0x22.",
      "Renault Zoe: aktivní LBC čtení — Phase 1: 0x21, Phase 2: UDS 0x22."};
  static const char* const kPrefix[] = {"Wybrano profil: ", "Selected profile: ", "Profil gewählt: ",
                                        "Выбран профиль: ", "Vybraný profil: "};
  const int slot = languageSlot(language);
  if (profile == kProfileRenaultZoe) return kRenault[slot];
  return kPrefix[slot] + vehicleProfileDisplayName(profile, language, workspace);
}

void setVehicleProfileMode(int mode, bool force) {
  // Normalised before the comparison, so a mode the workspace turns into the current one counts as
  // no change.
  mode = normaliseVehicleProfile(mode, workspaceBrand.load());
  if (mode == currentSelectedVehicleProfileMode() && !force) return;

  // The refusal comes before the first change of state, so a refused switch has nothing to undo.
  if (mode == kProfileRenaultZoe && refuseRenaultZoeProfile()) return;
  if (mode == kProfileRenaultZoe && screen.simulatorOff) screen.simulatorOff();
  if ((mode == kProfileAuto || mode == kProfileRenaultZoe) && screen.selectStandardBusSettings) {
    screen.selectStandardBusSettings();
  }

  // Stopped and waited for with no runtime lock held: a reader reading the profile cannot block this.
  stopRenaultZoeIdentification();
  stopRenaultZoeLBC();
  stopAllBrandReaders();
  stopBMSLoggingRequest("");

  {
    // Both modes are set together, which drops a detection made under the automatic profile.
    std::unique_lock lock(vehicleRuntime.runtimeMu);
    vehicleRuntime.selectedMode = mode;
    vehicleRuntime.effectiveMode = mode;
    vehicleRuntime.zoeDetection = {};
    vehicleRuntime.resetDecodersLocked(true);
  }
  savedVehicleProfile = mode;
  saveAppSettings();

  // resetVehicleDecoder takes runtimeMu itself, so this must stay after the block above has
  // released it.
  if (force) {
    clearFrames();
  } else {
    resetVehicleDecoder();
  }
  applyManualTeslaPlatform(mode);
  if (screen.refreshVehicleViews) screen.refreshVehicleViews();
  const int workspace = workspaceBrand.load();
  setStatus(textInEveryLanguage([&](int language) { return vehicleProfileStatusText(mode, language, workspace); }));

  // The automatic and Renault profiles begin with identification, since the generation has to be
  // known before the battery controller is polled; other profiles go straight to their brand
  // reader. Without a connection no reader starts here.
  if (auto connection = loadActiveConnection()) {
    if (mode == kProfileAuto || mode == kProfileRenaultZoe) {
      startRenaultZoeIdentification(std::move(connection));
    } else {
      startBrandReaderForProfile(mode, std::move(connection));
    }
  }
}

}  // namespace twk
