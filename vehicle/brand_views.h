#pragma once
// What the drain and the pages read of the brand decoders: the active brand's
// values as decoded-value rows and as VITALS rows.
#include <vector>

#include "common/clock.h"
#include "common/vital_item.h"
#include "multibrand/snapshot.h"
#include "vehicle/brand_snapshots.h"
#include "vehicle/brand_traffic.h"

namespace twk {

class DecodedValues;

// In a non-Tesla profile: the active brand's values into decodedValues; framesMu held.
void syncRenaultDecodedValuesLocked(TimePoint now);
// The rows of one snapshot into a table (values without a time get now).
void writeBrandDecodedValues(const multibrand::BatterySnapshot& s, TimePoint now, DecodedValues& out);

// The VITALS rows of the active brand snapshot (any thread), in the given
// language or in the interface language of the moment.
std::vector<VitalItem> currentUniversalVitalItems(int language);
std::vector<VitalItem> currentUniversalVitalItems();
// traffic: the counters the battery page shows (brandTrafficCounts); without
// them, what the snapshot's decoder observed itself.
std::vector<VitalItem> brandVitalItems(const multibrand::BatterySnapshot& s, int profile, int language,
                                       TimePoint buildTime, const BrandTrafficCounts& traffic);
std::vector<VitalItem> brandVitalItems(const multibrand::BatterySnapshot& s, int profile, int language,
                                       TimePoint buildTime);

// Adopts a Renault Zoe identification that the generation detector has
// confirmed; takes framesMu itself, so the caller must not hold it.
void applyConfirmedZoeDetectionIfAny();

}  // namespace twk
