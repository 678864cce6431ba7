/*
 * Works out display text and a plan of control settings from the vehicle platform, the workspace
 * and the profile. Planning reads only its inputs and touches no control; a field left unset means
 * that control stays as it is. The stored key works as a latch: newKey and the settings that go
 * with it are filled only when the key differs from the applied one, while the vehicle key is
 * filled on every call.
 */
#include "tesla/platform_availability.h"

#include <mutex>

#include "common/text.h"
#include "services/language.h"
#include "services/text_tables.h"
#include "link/frames_mutex.h"
#include "tesla/tesla_state.h"
#include "tesla/tesla_state_view.h"

namespace twk {

std::string platformUIKey;

std::string teslaModelLabel(std::string_view carType, std::string_view platform, int batteryView) {
  const std::string_view t = trimSpace(carType);
  if (t == "3") return "Tesla Model 3";
  if (t == "S") return "Tesla Model S";
  if (t == "X") return "Tesla Model X";
  if (t == "Y") return "Tesla Model Y";
  // Reached only when the car type is none of the four letters, so car type "S" with platform "3Y"
  // still gives "Tesla Model S".
  if (platform == "SX") return "Tesla Legacy S/X";
  if (platform == "3Y") return "Tesla 3/Y";
  return batteryView == 1 ? "Tesla Legacy S/X" : "Tesla 3/Y";
}

std::string currentTeslaModelLabel(std::string_view platform) {
  std::string carType;
  {
    // The copy lets framesMu go before the view is asked for anything. With no view, battery view
    // 0 applies, which reads "Tesla 3/Y" if car type and platform are unknown too.
    std::lock_guard lock(framesMu);
    carType = vehicleVitals.carType;
  }
  const TeslaStateView* view = teslaStateView();
  return teslaModelLabel(carType, platform, view ? view->batteryView() : 0);
}

std::string bmsButtonCaption(bool requestRunning, std::string_view appliedKey) {
  if (requestRunning) return "Zatrzymaj BMS";
  if (appliedKey == "NISSAN_LEAF") return localizedStatus("Odczyt LBC", "LBC read", "LBC lesen", "Чтение LBC", "Čtení LBC");
  if (appliedKey == "RENAULT_ZOE_DISCOVERY") {
    return localizedStatus("Tryb pasywny", "Passive mode", "Passiver Modus", "Пассивный режим", "Pasivní režim");
  }
  return tr("bmsStart");
}

namespace {

// The Tesla rules: the workspace's own (legacy S/X entries too) or the automatic profile's.
void planTesla(const PlatformControlsInputs& in, bool workspace, PlatformControlsPlan& p) {
  p.vehicleKey = in.platform;
  p.signalLine = PlatformControlsPlan::SignalLine::SignalMap;
  // "3Y" gives "TESLA_3Y" and an empty platform "TESLA_AUTO", so the settings are applied again
  // once the platform becomes known.
  const std::string key = in.platform.empty() ? "TESLA_AUTO" : "TESLA_" + in.platform;
  if (key == in.appliedKey) return;
  p.newKey = key;
  if (workspace) {
    // With the platform still unknown both entries are on; "3Y" turns the S/X one off and "SX" the
    // 3/Y one.
    p.battery3Y = in.platform != "SX";
    p.batterySX = in.platform != "3Y";
  } else {
    p.battery3Y = true;
  }
  p.report = !in.platform.empty();
  p.bms = p.simulator = true;
  p.bmsCaption = true;
  // A view is requested only if it differs from the current one; an unknown platform leaves the
  // view alone.
  if (in.platform == "3Y" && in.batteryView != 0) p.batteryView = 0;
  if (in.platform == "SX" && in.batteryView != 1) p.batteryView = 1;
}

// Nissan Leaf and Renault Zoe: the brand's battery page without the Tesla buttons.
void planReadOnlyBrand(const PlatformControlsInputs& in, std::string key, PlatformControlsPlan& p) {
  // Set ahead of the key test, because report data can appear while the key stays the same.
  p.report = in.reportDataAvailable;
  if (key == in.appliedKey) return;
  p.newKey = std::move(key);
  p.battery3Y = true;
  // Explicitly false rather than unset, so buttons that a Tesla plan switched on are switched off.
  p.bms = p.simulator = false;
  p.bmsCaption = true;
  p.batteryViewForVehicle = true;
}

}  // namespace

PlatformControlsPlan planPlatformControls(const PlatformControlsInputs& in) {
  PlatformControlsPlan p;
  using SignalLine = PlatformControlsPlan::SignalLine;
  auto fixed = [&p](const char* text) {
    p.signalLine = SignalLine::Fixed;
    p.signalText = text;
  };
  if (in.workspace == 2) {
    planTesla(in, true, p);
    return p;
  }
  switch (in.profile) {
    case 4:
      p.vehicleKey = "NISSAN_LEAF";
      fixed("Nissan Leaf LBC 0x79B/0x7BB • odczyt 0x21");
      planReadOnlyBrand(in, "NISSAN_LEAF", p);
      return p;
    case 5:
      p.vehicleKey = "VOLKSWAGEN_MEB";
      p.report = in.reportDataAvailable;
      return p;
    case 7:
      p.vehicleKey = "KIA_EV6";
      fixed("KIA / HYUNDAI E-GMP • BMS UDS read-only");
      p.report = in.reportDataAvailable;
      return p;
    case 8:
      p.vehicleKey = "PORSCHE_TAYCAN";
      fixed("Porsche Taycan / J1 • BMS UDS 0x7E5 → 0x7ED • read-only");
      p.report = in.reportDataAvailable;
      return p;
    case 6:
      p.vehicleKey = "BMW_I3";
      fixed("BMW i3 SME / PT-CAN • pasywny odczyt BMS");
      p.report = in.reportDataAvailable;
      return p;
    case 3:
      p.vehicleKey = "RENAULT_ZOE_DISCOVERY";
      p.signalLine = SignalLine::RenaultProfile;
      planReadOnlyBrand(in, "RENAULT_ZOE_DISCOVERY", p);
      return p;
    default:
      planTesla(in, false, p);
      return p;
  }
}

}  // namespace twk
