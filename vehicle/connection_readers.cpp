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
  // Only the Renault workspace identifies a Zoe on connecting; the automatic
  // workspace starts it when its profile is applied with a connection open.
  constexpr int kRenaultWorkspace = 3;
  if (workspaceBrand.load() == kRenaultWorkspace) startRenaultZoeIdentification(connection);
  startBrandReaderForProfile(currentVehicleProfileMode(), connection);
}

}  // namespace twk
