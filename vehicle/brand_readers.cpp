/*
 * Fans out from a vehicle profile, or from a call for all of them, to the five BrandReader-based
 * battery readers: starting, stopping and counting their traffic. Renault Zoe, the Tesla profiles
 * and unknown numbers take the default branches, where nothing starts and no traffic is returned.
 * A further make needs an entry in each of the four functions.
 */
#include "vehicle/brand_readers.h"

#include "vehicle/brand_reader.h"
#include "vehicle/vehicle_profile.h"

namespace twk {

void stopAllBrandReaders() {
  // One stop after another, so the waits for the tasks add up.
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

std::optional<BrandReader::Traffic> brandReaderTraffic(int profile) {
  switch (profile) {
    case kProfileNissanLeaf: return nissanLeafReader().traffic();
    case kProfileVolkswagenMEB: return volkswagenMEBReader().traffic();
    case kProfileBMWi3: return bmwI3Reader().traffic();
    case kProfileKiaEV6: return kiaEV6Reader().traffic();
    case kProfilePorscheTaycan: return porscheTaycanReader().traffic();
    default: return std::nullopt;
  }
}

void resetBrandReaderTraffic() {
  for (BrandReader* r : {&nissanLeafReader(), &volkswagenMEBReader(), &bmwI3Reader(), &kiaEV6Reader(),
                         &porscheTaycanReader()}) {
    r->resetTraffic();
  }
}

}  // namespace twk
