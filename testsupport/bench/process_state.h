#pragma once
// What a benchmark changes of the process, put back when the benchmark ends,
// so that no benchmark measures another one's leftovers (a non-Tesla profile
// left behind would keep the Tesla decoders of the next one idle): the
// workspace, the vehicle profile with the brand decoders, the signal map, the
// active connection and its "car connected" flag. The session a benchmark
// filled is emptied.
#include <cstdint>
#include <memory>

#include "link/signal_map.h"
#include "vehicle/runtime.h"

namespace twk {
class J2534Connection;
}

namespace twk::bench {

class RestoredProcessState {
 public:
  RestoredProcessState();
  ~RestoredProcessState();
  RestoredProcessState(const RestoredProcessState&) = delete;
  RestoredProcessState& operator=(const RestoredProcessState&) = delete;

 private:
  int workspace_;
  int selectedMode_, effectiveMode_;
  std::shared_ptr<multibrand::RenaultZoeDecoder> renaultZoe_;
  std::shared_ptr<multibrand::NissanLeafDecoder> nissanLeaf_;
  std::shared_ptr<multibrand::VolkswagenMEBDecoder> volkswagenMEB_;
  std::shared_ptr<multibrand::BMWi3Decoder> bmwI3_;
  std::shared_ptr<multibrand::KiaEV6Decoder> kiaEV6_;
  std::shared_ptr<multibrand::PorscheTaycanDecoder> porscheTaycan_;
  std::shared_ptr<multibrand::ZoeProbeDetector> zoeProbe_;
  AdoptedZoeDetection zoeDetection_;
  CompiledSignalList signals_;
  std::shared_ptr<J2534Connection> connection_;
  int32_t canActive_;
};

// The vehicle runtime as the program builds it, every decoder fresh (the
// Renault one from the built-in profile), in the given profile.
void useFreshVehicleRuntime(int profile);

}  // namespace twk::bench
