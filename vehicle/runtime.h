#pragma once
// The vehicle runtime record: the selected and effective profile, the brand
// decoders, the adopted Renault Zoe identification, the Renault profile state
// and the Renault frame capture. Built once by initVehicleRuntime, reset,
// never rebuilt. Lock order: framesMu, then runtimeMu, then a decoder's own lock.
#include <atomic>
#include <memory>
#include <shared_mutex>
#include <string>

#include "common/can_frame.h"
#include "common/clock.h"
#include "common/error.h"
#include "multibrand/bmw_i3.h"
#include "multibrand/kia_ev6.h"
#include "multibrand/nissan_leaf.h"
#include "multibrand/porsche_taycan.h"
#include "multibrand/renault_zoe.h"
#include "multibrand/volkswagen_meb.h"
#include "multibrand/zoe_probe_detector.h"
#include "vehicle/frame_capture.h"

namespace twk {

// The identification adopted from the Zoe generation detector; none while
// confirmedAt is the zero time.
struct AdoptedZoeDetection {
  std::string platform;
  TimePoint confirmedAt{};
  multibrand::ZoeGeneration generation;
};

struct VehicleRuntime {
  mutable std::shared_mutex runtimeMu;  // guards every field below
  // Written only with runtimeMu held for writing; atomic so that the frame road
  // (every frame) and the profile getters read each one without the lock.
  std::atomic<int> selectedMode{0};
  std::atomic<int> effectiveMode{0};
  // Held by shared pointers: a getter that copied one keeps it alive.
  std::shared_ptr<multibrand::RenaultZoeDecoder> renaultZoe;
  std::shared_ptr<multibrand::NissanLeafDecoder> nissanLeaf;
  std::shared_ptr<multibrand::VolkswagenMEBDecoder> volkswagenMEB;
  std::shared_ptr<multibrand::BMWi3Decoder> bmwI3;
  std::shared_ptr<multibrand::KiaEV6Decoder> kiaEV6;
  std::shared_ptr<multibrand::PorscheTaycanDecoder> porscheTaycan;
  std::shared_ptr<multibrand::ZoeProbeDetector> zoeProbe;
  AdoptedZoeDetection zoeDetection;
  std::string profilePath;
  std::string profileError;
  FrameCapture renaultCapture;

  // With runtimeMu held for writing: the capture emptied, the brand decoders
  // reset; the detector too when asked.
  void resetDecodersLocked(bool detectorToo);
};

extern VehicleRuntime vehicleRuntime;

// Builds the vehicle runtime: the brand decoders, the Renault profile and the
// start profile of the workspace brand. Needs appDir and workspaceBrand.
Error initVehicleRuntime();
// Stops the brand readers, puts the effective profile back to the selected
// one and resets the runtime; before a connect and after a disconnect.
void prepareVehicleRuntimeForConnection();

// The platform of the adopted Zoe identification (untrimmed) when it has text, else "Renault Zoe".
std::string detectedZoePlatformLabel();

// Which of the Renault parts one frame reaches in the router.
struct SelectedVehicleRoute {
  bool detector = false;
  bool renaultDecoder = false;  // and the capture
};
SelectedVehicleRoute routeSelectedVehicleFrame(int selectedMode, int effectiveMode, uint32_t id);

// How the brand decoders observe one of the program's frames: a view of it,
// valid while the frame lives; nothing is copied or allocated.
multibrand::FrameView brandFrameView(const CANFrame& frame);

// The screen steps of the runtime operations, installed by the desktop
// program (the online roles install none). Each may be empty.
struct VehicleRuntimeScreen {
  void (*selectStandardBusSettings)() = nullptr;  // 500000 bit/s, OBD 6/14 in the combos, done before return
};
void installVehicleRuntimeScreen(const VehicleRuntimeScreen& screen);
const VehicleRuntimeScreen& vehicleRuntimeScreen();

}  // namespace twk
