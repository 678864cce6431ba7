#pragma once
#include "vehicle/profile_change.h"
// The vehicle profile: 0 automatic, 1 Tesla Model 3/Y, 2 Tesla legacy S/X,
// 3 Renault Zoe, 4 Nissan Leaf, 5 Volkswagen ID / MEB, 6 BMW i3,
// 7 Kia EV6 / E-GMP, 8 Porsche Taycan. The selected and the effective value
// live in the vehicle runtime record; everything else reads them here.
#include <string>
#include <string_view>

#include "services/vehicle_profile_keys.h"

namespace twk {

enum VehicleProfile : int {
  kProfileAuto = 0,
  kProfileTesla3Y = 1,
  kProfileTeslaSX = 2,
  kProfileRenaultZoe = 3,
  kProfileNissanLeaf = 4,
  kProfileVolkswagenMEB = 5,
  kProfileBMWi3 = 6,
  kProfileKiaEV6 = 7,
  kProfilePorscheTaycan = 8,
};
constexpr int kProfileCount = 9;

// The profile a request turns into in a workspace: above 8 (or below 0) gives
// 0, the Tesla workspace turns 3..8 into 0, the brand workspaces 3..8 force
// their own number.
int normaliseVehicleProfile(int profile, int workspace);
// Display name in the interface language; the automatic entry depends on the workspace.
std::string vehicleProfileDisplayName(int profile);
std::string vehicleProfileDisplayName(int profile, int language, int workspace);
constexpr bool isNonTeslaProfile(int profile) { return profile >= 3 && profile <= 8; }

// The effective profile; any thread, also with framesMu held.
int currentVehicleProfileMode();
// The selected profile; any thread.
int currentSelectedVehicleProfileMode();
// Effective profile 3 to 8.
bool isNonTeslaBatteryProfile();
// Whether the Tesla decoders and the signal map may run; may be called with framesMu held.
bool allowTeslaDecoders();
// Profiles 1 and 2 fix the Tesla platform; takes framesMu and the BMS lock itself.
void applyManualTeslaPlatform(int profile);
// Empties the Renault capture and resets the brand decoders (the Zoe detector
// only in the automatic profile); the profile values stay.
void resetVehicleDecoder();
// Window thread: true, after a warning box, when the Renault Zoe profile may
// not be enabled now (a Tesla procedure may still transmit).
bool refuseRenaultZoeProfile();

}  // namespace twk
