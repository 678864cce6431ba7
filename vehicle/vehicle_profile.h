#pragma once
// The vehicle profile in force: 0 automatic, 1 Tesla Model 3/Y, 2 Tesla legacy
// S/X, 3 Renault Zoe, 4 Nissan Leaf, 5 Volkswagen ID / MEB, 6 BMW i3,
// 7 Kia EV6 / E-GMP, 8 Porsche Taycan.
#include <string>

namespace twk {

// The effective profile; any thread, also with framesMu held.
int currentVehicleProfileMode();
// Profiles 3 to 8.
bool isNonTeslaBatteryProfile();
// Whether the Tesla decoders and the signal map may run; may be called with framesMu held.
bool allowTeslaDecoders();
std::string vehicleProfileDisplayName(int profile);
// Sets the manual Tesla platform of the profiles 1 and 2; the caller must not hold framesMu.
void applyManualTeslaPlatform(int profile);
// Window thread: applies a profile (0..8, bounded by the workspace), with a new empty session when asked.
void setVehicleProfileMode(int profile, bool newSession);
// Window thread: true, after a warning box, when the Renault Zoe profile may
// not be enabled now (a Tesla procedure may still transmit).
bool refuseRenaultZoeProfile();
// Empties the Renault frame capture and resets the brand decoders.
void resetVehicleDecoder();

}  // namespace twk
