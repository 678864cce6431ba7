#include "vehicle/vehicle_profile.h"

#include "services/language.h"
#include "services/workspace.h"

namespace twk {
namespace {

constexpr int kTeslaWorkspace = 2;

const char* const kFixedNames[kProfileCount] = {
    nullptr,
    "Tesla Model 3/Y",
    "Tesla Legacy S/X",
    nullptr,
    "Nissan Leaf — LBC / odczyt",
    "Volkswagen ID — MEB / UDS odczyt",
    "BMW i3 — SME / PT-CAN",
    "Kia EV6 — E-GMP / BMS UDS",
    "Porsche Taycan — J1 / BMS UDS",
};

const char* const kRenaultNames[] = {"Renault Zoe — OBD / odczyt", "Renault Zoe — OBD / read-only",
                                     "Renault Zoe — OBD / nur Lesen", "Renault Zoe — OBD / чтение",
                                     "Renault Zoe — OBD / čtení"};
const char* const kAutoTeslaNames[] = {"Automatycznie — Tesla 3/Y / Legacy S/X", "Automatic — Tesla 3/Y / Legacy S/X",
                                       "Automatisch — Tesla 3/Y / Legacy S/X", "Автоматически — Tesla 3/Y / Legacy S/X",
                                       "Automaticky — Tesla 3/Y / Legacy S/X"};
const char* const kAutoNames[] = {"Automatycznie — Tesla / Renault Zoe", "Automatic — Tesla / Renault Zoe",
                                  "Automatisch — Tesla / Renault Zoe", "Автоматически — Tesla / Renault Zoe",
                                  "Automaticky — Tesla / Renault Zoe"};


}  // namespace

int normaliseVehicleProfile(int profile, int workspace) {
  if (profile < 0 || profile >= kProfileCount) profile = kProfileAuto;
  if (workspace == kTeslaWorkspace && isNonTeslaProfile(profile)) return kProfileAuto;
  if (isNonTeslaProfile(workspace)) return workspace;
  return profile;
}

std::string vehicleProfileDisplayName(int profile, int language, int workspace) {
  const int slot = languageSlot(language);
  if (profile >= 1 && profile < kProfileCount && kFixedNames[profile]) return kFixedNames[profile];
  if (profile == kProfileRenaultZoe) return kRenaultNames[slot];
  return workspace == kTeslaWorkspace ? kAutoTeslaNames[slot] : kAutoNames[slot];
}

std::string vehicleProfileDisplayName(int profile) {
  return vehicleProfileDisplayName(profile, uiLanguage.load(), workspaceBrand.load());
}

}  // namespace twk
