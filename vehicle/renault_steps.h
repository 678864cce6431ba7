#pragma once
// The Renault Zoe steps of the vehicle runtime: the profile file with its
// read-me, the passive Renault decoder and the generation detector. Every
// *Locked step runs with runtimeMu held for writing.
#include <optional>
#include <string>

#include "common/error.h"
#include "multibrand/frame.h"
#include "multibrand/snapshot.h"

namespace twk {

// Loads "renault_zoe_profile.json" (writing the built-in profile when it is
// missing) and builds the Renault decoder from it; the error to keep in
// profileError, if any.
Error loadRenaultZoeProfileAtStart(const std::string& profilePath);
// Reads the profile file again and, when it loads and builds a decoder, puts
// that decoder in place with an empty capture. On an error (also for an empty
// profilePath) the error is kept in profileError and the previous decoder,
// its capture and the session stay. A missing file means the built-in profile.
Error reloadRenaultZoeDecoder();
// Rewrites "renault_zoe_profile_README.txt" in the program folder (errors ignored).
void ensureRenaultProfileGuide();
// The passive Renault decoder and the generation detector.
void renaultDecoderObserveLocked(const multibrand::FrameView& frame);
void renaultDecoderResetLocked();
void zoeDetectorObserveLocked(const multibrand::FrameView& frame);
void zoeDetectorResetLocked();
// A copy of the Renault decoder's snapshot; none while no decoder exists.
std::optional<multibrand::BatterySnapshot> renaultDecoderSnapshot();
// The loaded profile's identifier and its enabled signals; none without a decoder.
struct RenaultProfileSummary {
  std::string profileID;
  int enabledSignals = 0;
};
std::optional<RenaultProfileSummary> renaultProfileSummary();

}  // namespace twk
