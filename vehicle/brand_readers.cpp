#include "vehicle/brand_readers.h"

#include "vehicle/vehicle_profile.h"

namespace twk {

void stopAllBrandReaders() {
  stopNissanLeafLBC();
  stopVolkswagenMEB();
  stopBMWi3();
  stopKiaEV6();
  stopPorscheTaycan();
}

void startBrandReaderForProfile(int profile, std::shared_ptr<J2534Connection> connection) {
  switch (profile) {
    case kProfileNissanLeaf: startNissanLeafLBC(std::move(connection)); break;
    case kProfileVolkswagenMEB: startVolkswagenMEB(std::move(connection)); break;
    case kProfileBMWi3: startBMWi3(std::move(connection)); break;
    case kProfileKiaEV6: startKiaEV6(std::move(connection)); break;
    case kProfilePorscheTaycan: startPorscheTaycan(std::move(connection)); break;
    default: break;
  }
}

}  // namespace twk
