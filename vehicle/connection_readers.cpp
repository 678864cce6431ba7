#include "vehicle/connection_readers.h"

#include "services/workspace.h"
#include "vehicle/brand_readers.h"
#include "vehicle/renault_readers.h"
#include "vehicle/vehicle_profile.h"

namespace twk {

void stopBrandReadersForDisconnect() {
  stopRenaultZoeIdentification();
  stopRenaultZoeLBC();
  stopAllBrandReaders();
}

void startBrandReadersForConnection(const std::shared_ptr<J2534Connection>& connection) {
  // The identification applies its own rule (profile 0 or 3, not the Tesla workspace, no brand detection running).
  startRenaultZoeIdentification(connection);
  startBrandReaderForProfile(currentVehicleProfileMode(), connection);
}

}  // namespace twk
