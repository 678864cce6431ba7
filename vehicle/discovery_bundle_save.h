#pragma once
// The Renault Zoe discovery bundle: in the Renault profile the save-session
// command writes one new folder under Sessions/Renault_Zoe_Discovery with the
// captured frames, their statistics, the discovery report, a read-me, the
// battery snapshot, a copy of the profile file and a manifest.
#include <cstdint>
#include <span>
#include <string>

namespace twk {

// Window thread. True when the folder and the library's four files were written.
bool saveRenaultDiscoveryBundle(bool interactive);

// The VIN part of a bundle's name: the safe-name rule, at most 32 characters,
// "UNKNOWN_VIN" for an invalid or empty VIN.
std::string bundleVINPart(bool valid, const std::string& vin);
// Whether a sent frame is one of the Renault read requests of the read-only
// table (identification probes, battery-controller lists, the Nissan Leaf check).
bool isRenaultReadOnlyRequest(uint32_t id, std::span<const uint8_t> data);

}  // namespace twk
