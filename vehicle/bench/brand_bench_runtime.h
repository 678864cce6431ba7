#pragma once
// The vehicle runtime as a brand benchmark needs it: the make's profile chosen
// and every brand decoder fresh.
#include <memory>
#include <mutex>

#include "vehicle/runtime.h"

namespace twk::bench {

inline void useBrandProfileWithFreshDecoders(int profile) {
  std::unique_lock lock(vehicleRuntime.runtimeMu);
  vehicleRuntime.selectedMode = vehicleRuntime.effectiveMode = profile;
  vehicleRuntime.nissanLeaf = std::make_shared<multibrand::NissanLeafDecoder>();
  vehicleRuntime.volkswagenMEB = std::make_shared<multibrand::VolkswagenMEBDecoder>();
  vehicleRuntime.bmwI3 = std::make_shared<multibrand::BMWi3Decoder>();
  vehicleRuntime.kiaEV6 = std::make_shared<multibrand::KiaEV6Decoder>();
  vehicleRuntime.porscheTaycan = std::make_shared<multibrand::PorscheTaycanDecoder>();
}

}  // namespace twk::bench
