#pragma once
// The traffic counters of a non-Tesla profile, one rule for the battery page's
// status line and the VITALS row "Frames / unique IDs": the Renault Zoe counts
// its frame capture; a make whose reader asks counts its reader's replies and
// requests (and the BMW i3 the broadcast frames its decoder observed besides).
#include <cstdint>
#include <optional>

#include "multibrand/snapshot.h"
#include "vehicle/brand_snapshots.h"
#include "vehicle/reader_traffic.h"

namespace twk {

struct BrandTrafficCounts {
  int64_t frames = 0;  // sent ones included
  int64_t ids = 0;     // distinct identifiers received (the Renault capture: of every frame it holds)
  int64_t sent = 0;
  int64_t dropped = 0;
};

// profile: the effective one (anything but 4..8 counts as Renault Zoe).
BrandTrafficCounts brandTrafficCounts(int profile, const multibrand::BatterySnapshot& s,
                                      const RenaultCaptureCounts& renault, const std::optional<ReaderTraffic>& reader);
// The same from the live capture and readers, for the snapshot of that profile's decoder.
BrandTrafficCounts currentBrandTrafficCounts(int profile, const multibrand::BatterySnapshot& s);

}  // namespace twk
