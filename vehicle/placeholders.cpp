// Vehicle-runtime services whose real versions are not built yet. Each does
// nothing; each goes away when its real version lands.
#include "vehicle/brand_views.h"
#include "vehicle/connection_readers.h"
#include "vehicle/frame_router.h"
#include "vehicle/link_seams.h"
#include "vehicle/renault_steps.h"
#include "vehicle/vehicle_profile.h"

namespace twk {


void observeRenaultZoeLBCFrame(const CANFrame&) {}
void applyConfirmedZoeDetectionIfAny() {}
bool refuseRenaultZoeProfile() { return false; }

// The Renault library's decoder, detector and profile file.
Error loadRenaultZoeProfileAtStart(const std::string&) { return {}; }
void ensureRenaultProfileGuide() {}
void renaultDecoderObserveLocked(const multibrand::Frame&) {}
void renaultDecoderResetLocked() {}
void zoeDetectorObserveLocked(const multibrand::Frame&) {}
void zoeDetectorResetLocked() {}
std::optional<multibrand::BatterySnapshot> renaultDecoderSnapshot() { return std::nullopt; }
std::optional<RenaultProfileSummary> renaultProfileSummary() { return std::nullopt; }

// The link's native procedure session.
bool serviceProcedureActive() { return false; }

}  // namespace twk

#include "vehicle/renault_readers.h"

namespace twk {

// The Renault Zoe identification and battery-controller reader.
void startRenaultZoeIdentification(std::shared_ptr<J2534Connection>) {}
void stopRenaultZoeIdentification() {}
void stopRenaultZoeLBC() {}

}  // namespace twk

