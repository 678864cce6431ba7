#pragma once
// What the rest of the program reads of the brand decoders: plain copies of
// their snapshots, the vehicle identity, the counter line of the CAN frame
// page and the Renault texts. Every function returns by value, may run on any
// task and must not be called with runtimeMu held; only currentVehicleVIN
// takes framesMu (in the Tesla profiles), so its caller must not hold it.
#include <cstdint>
#include <string>

#include "multibrand/snapshot.h"

namespace twk {

multibrand::BatterySnapshot renaultZoeSnapshot();
multibrand::BatterySnapshot nissanLeafSnapshot();
multibrand::BatterySnapshot volkswagenMEBSnapshot();
multibrand::BatterySnapshot bmwI3Snapshot();
multibrand::BatterySnapshot kiaEV6Snapshot();
multibrand::BatterySnapshot porscheTaycanSnapshot();
// The snapshot of the effective brand (profiles 0 to 3: Renault).
multibrand::BatterySnapshot currentUniversalSnapshot();
// The revision of the decoder behind currentUniversalSnapshot (BrandDecoder::
// Revision; 0 while it has none): equal revisions mean an unchanged snapshot.
uint64_t currentUniversalSnapshotRevision();

std::string currentVehicleVIN();
std::string currentVehicleDisplayName();
std::string currentVehiclePlatformDisplay();
bool currentVehicleDataAvailable();
bool currentVehicleReportDataAvailable();

// One Polish counter line for the CAN frame page.
std::string currentDecoderCounterText();

struct RenaultCaptureCounts {
  int64_t frames = 0;     // captured frames, sent ones included
  int32_t uniqueIDs = 0;  // distinct identifiers of the Renault snapshot
  int64_t txFrames = 0;
  int64_t droppedFrames = 0;
};
RenaultCaptureCounts renaultCaptureCounts();

std::string renaultProfileError();
std::string renaultProfileStatusText();
// The Renault brand line of the battery page.
std::string renaultDiscoveryInfoText(bool verified, int groups);

// --- the rules behind them, on given values ---------------------------------
// The snapshot a getter gives while its decoder does not exist.
multibrand::BatterySnapshot placeholderSnapshot(const std::string& brand);
// At least one battery value, list entry or manufacturer value (identity, VIN and odometer do not count).
bool snapshotHasBatteryData(const multibrand::BatterySnapshot& s);
// Name shown for a non-Tesla profile.
std::string brandDisplayName(int profile, const multibrand::BatterySnapshot& s);
std::string decoderCounterText(int profile, const multibrand::BatterySnapshot& s, const RenaultCaptureCounts& renault,
                               uint64_t teslaFrames);
std::string renaultProfileStatusText(int language, const std::string& profileError, const std::string& profileID,
                                     int enabledSignals);
std::string renaultDiscoveryInfoText(int language, bool verified, int groups);

}  // namespace twk
