#pragma once
// What the Tesla platform decides over on the screen: the model label and the
// plan of control settings of one timer tick, worked out without touching a
// control.
#include <optional>
#include <string>
#include <string_view>

namespace twk {

// Key of the vehicle state whose control settings were last applied; emptied
// to have them applied afresh on the next tick.
extern std::string platformUIKey;

// The model label of a Tesla platform ("Tesla Model 3", "Tesla 3/Y", ...);
// takes framesMu, so the caller must not hold it.
std::string currentTeslaModelLabel(std::string_view platform);
// The same from the car type, the platform and the battery view (1 legacy S/X).
std::string teslaModelLabel(std::string_view carType, std::string_view platform, int batteryView);

// What one tick sees.
struct PlatformControlsInputs {
  int workspace = 0;  // workspace brand, 2 Tesla
  int profile = 0;    // effective vehicle profile
  std::string platform;
  std::string appliedKey;  // platformUIKey
  int batteryView = 0;
  bool reportDataAvailable = false;  // of the brand profiles
};

// What the tick does; an empty field is left alone.
struct PlatformControlsPlan {
  std::string vehicleKey;                     // for the dashboard vehicle line
  enum class SignalLine { Keep, SignalMap, RenaultProfile, Fixed } signalLine = SignalLine::Keep;
  std::string signalText;                     // with Fixed
  std::optional<std::string> newKey;          // stored when the settings are applied
  std::optional<bool> battery3Y, batterySX;   // navigation entries and dashboard tiles
  std::optional<bool> report, bms, simulator;
  bool bmsCaption = false;                    // the BMS button's caption is set again (bmsButtonCaption)
  std::optional<int> batteryView;             // setBatteryView
  bool batteryViewForVehicle = false;         // setBatteryViewForCurrentVehicle
};

PlatformControlsPlan planPlatformControls(const PlatformControlsInputs& in);

// The BMS button's caption in the interface language: "Zatrzymaj BMS" while a
// request runs; otherwise the caption of the per-platform settings last
// applied (appliedKey, the stored platformUIKey): the Nissan Leaf's and the
// Renault Zoe's own, else the key "bmsStart". The one rule for the caption,
// at start, after a request and after a language change alike.
std::string bmsButtonCaption(bool requestRunning, std::string_view appliedKey);

}  // namespace twk
