// Vehicle-runtime services whose real versions are not built yet. Each does
// nothing; each goes away when its real version lands.
#include "vehicle/brand_views.h"
#include "vehicle/frame_router.h"
#include "vehicle/runtime.h"
#include "vehicle/vehicle_profile.h"

namespace twk {

Error initVehicleRuntime() { return {}; }

void observeRenaultZoeLBCFrame(const CANFrame&) {}
void observeNissanLeafLBCFrame(const CANFrame&) {}
void observeVolkswagenMEBFrame(const CANFrame&) {}
void observeBMWi3Frame(const CANFrame&) {}
void observeKiaEV6Frame(const CANFrame&) {}
void observePorscheTaycanFrame(const CANFrame&) {}
void observeSelectedVehicleFrame(const CANFrame&) {}

int currentVehicleProfileMode() { return 0; }
bool isNonTeslaBatteryProfile() { return false; }
std::string vehicleProfileDisplayName(int) { return {}; }
void applyManualTeslaPlatform(int) {}
void resetVehicleDecoder() {}

multibrand::BatterySnapshot renaultZoeSnapshot() { return {}; }
void syncRenaultDecodedValuesLocked(TimePoint) {}
std::string currentDecoderCounterText() { return {}; }
void applyConfirmedZoeDetectionIfAny() {}

}  // namespace twk
