#include "vehicle/vehicle_profile.h"

#include <array>

#include "app/services/language.h"
#include "app/services/workspace.h"
#include "common/text.h"

namespace twk {
namespace {

struct ProfileKeys {
  int profile;
  std::string_view written;
  std::array<std::string_view, 4> accepted;  // empty entries unused
};

constexpr ProfileKeys kProfileKeys[] = {
    {kProfileAuto, "auto", {"auto_tesla"}},
    {kProfileTesla3Y, "tesla_3y", {"tesla_3y"}},
    {kProfileTeslaSX, "tesla_sx", {"tesla_sx"}},
    {kProfileRenaultZoe, "renault_zoe_discovery", {"renault_zoe_discovery", "renault_zoe"}},
    {kProfileNissanLeaf, "nissan_leaf", {"nissan_leaf", "nissan"}},
    {kProfileVolkswagenMEB, "volkswagen_meb", {"volkswagen_meb", "vw", "vw_meb", "volkswagen"}},
    {kProfileBMWi3, "bmw_i3", {"bmw_i3", "i3", "bmw"}},
    {kProfileKiaEV6, "kia_ev6", {"kia_ev6", "ev6", "kia"}},
    {kProfilePorscheTaycan, "porsche_taycan", {"porsche_taycan", "j1", "taycan", "porsche"}},
};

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

int languageSlot(int language) { return language >= 1 && language <= 4 ? language : 0; }

}  // namespace

std::string_view vehicleProfileKey(int profile) {
  if (profile < 1 || profile >= kProfileCount) return kProfileKeys[0].written;
  return kProfileKeys[profile].written;
}

int vehicleProfileFromKey(std::string_view key) {
  const std::string k = toLowerAscii(trimSpace(key));
  for (const ProfileKeys& p : kProfileKeys) {
    for (std::string_view accepted : p.accepted) {
      if (!accepted.empty() && accepted == k) return p.profile;
    }
  }
  return kProfileAuto;
}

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
