#pragma once
// What the report reads of the vehicle runtime's brand decoders. The runtime's
// own getters are reached through these few calls only, so the captures can be
// fed plain snapshots and the runtime can change beneath them.
#include "multibrand/snapshot.h"

namespace twk {

// The brand snapshot the report uses in a profile: 3 Renault Zoe, 4 Nissan
// Leaf, 5 Volkswagen MEB, 6 BMW i3, 7 Kia EV6, 8 Porsche Taycan (a deep copy).
multibrand::BatterySnapshot reportBrandSnapshot(int profile);

// Whether the brand in force has data enough for a report (profiles 3 to 8).
bool reportBrandDataAvailable();

}  // namespace twk
