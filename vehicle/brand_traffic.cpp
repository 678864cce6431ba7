#include "vehicle/brand_traffic.h"

#include "vehicle/brand_readers.h"
#include "vehicle/vehicle_profile.h"

namespace twk {

BrandTrafficCounts brandTrafficCounts(int profile, const multibrand::BatterySnapshot& s,
                                      const RenaultCaptureCounts& renault, const std::optional<ReaderTraffic>& reader) {
  if (!isNonTeslaProfile(profile) || profile == kProfileRenaultZoe) {
    return {renault.frames, renault.uniqueIDs, renault.txFrames, renault.droppedFrames,
            renault.frames - renault.txFrames};
  }
  // A decoder that only takes replies observes nothing itself.
  if (!reader) return {s.ObservedFrames, s.UniqueCANIDs, 0, 0, s.ObservedFrames};
  // The requests are the program's own: they are the TX count, not frames.
  BrandTrafficCounts c{reader->receivedFrames, reader->receivedIDs, reader->sentRequests, 0, reader->receivedFrames};
  if (profile == kProfileBMWi3) {
    // The BMW's decoder observes what the car broadcasts; its reader's replies
    // (0x607) never reach the decoder, so the two counts do not overlap.
    c.frames += s.ObservedFrames;
    c.received += s.ObservedFrames;
    c.ids += s.UniqueCANIDs;
  }
  return c;
}

BrandTrafficCounts currentBrandTrafficCounts(int profile, const multibrand::BatterySnapshot& s) {
  if (!isNonTeslaProfile(profile) || profile == kProfileRenaultZoe) {
    return brandTrafficCounts(profile, s, renaultCaptureCounts(), std::nullopt);
  }
  return brandTrafficCounts(profile, s, {}, brandReaderTraffic(profile));
}

}  // namespace twk
