#pragma once
// The traffic counters of a non-Tesla profile, one rule for the battery page's
// status line and the VITALS row "Frames / unique IDs": the Renault Zoe counts
// its frame capture, sent frames included; a make whose reader asks counts the
// frames the car sent (its reader's replies, and the BMW i3 the broadcast
// frames its decoder observed besides), and its requests apart.
#include <cstdint>
#include <optional>

#include "multibrand/snapshot.h"
#include "vehicle/brand_snapshots.h"
#include "vehicle/reader_traffic.h"

namespace twk {

struct BrandTrafficCounts {
  int64_t frames = 0;    // shown: the car's frames (the Renault capture: the sent ones too)
  int64_t ids = 0;       // distinct identifiers received (the Renault capture: of every frame it holds)
  int64_t sent = 0;
  int64_t dropped = 0;
  int64_t received = 0;  // of the frames, those the car sent
};

// profile: the effective one (anything but 4..8 counts as Renault Zoe).
BrandTrafficCounts brandTrafficCounts(int profile, const multibrand::BatterySnapshot& s,
                                      const RenaultCaptureCounts& renault, const std::optional<ReaderTraffic>& reader);
// The same from the live capture and readers, for the snapshot of that profile's decoder.
BrandTrafficCounts currentBrandTrafficCounts(int profile, const multibrand::BatterySnapshot& s);

}  // namespace twk
