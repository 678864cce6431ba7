#pragma once
// What the drain and the CAN recorder page read of the brand decoders.
#include <string>

#include "common/clock.h"
#include "multibrand/snapshot.h"

namespace twk {

// A copy of the Renault Zoe snapshot.
multibrand::BatterySnapshot renaultZoeSnapshot();
// In a non-Tesla profile: the active brand's values into decodedValues; framesMu held.
void syncRenaultDecodedValuesLocked(TimePoint now);
// One line counting the active decoder's work, for the CAN recorder page.
std::string currentDecoderCounterText();
// Adopts a Renault Zoe identification that the generation detector has
// confirmed; takes framesMu itself, so the caller must not hold it.
void applyConfirmedZoeDetectionIfAny();

}  // namespace twk
