/*
 * Saves the process-wide state in a constructor and puts it back in the destructor, so a benchmark
 * can change it freely in between. The runtime fields are guarded by runtimeMu and the signal list
 * by framesMu; the two locks are taken one after the other, never nested here. A separate function
 * installs new decoders and saves nothing itself, so it belongs inside the lifetime of such an
 * object.
 */
#include "testsupport/bench/process_state.h"

#include <mutex>

#include "link/active_connection.h"
#include "link/frames_mutex.h"
#include "services/workspace.h"
#include "vehicle/frame_queue.h"

namespace twk::bench {

RestoredProcessState::RestoredProcessState() : workspace_(workspaceBrand.load()), canActive_(canActive.load()) {
  {
    std::shared_lock lock(vehicleRuntime.runtimeMu);
    selectedMode_ = vehicleRuntime.selectedMode;
    effectiveMode_ = vehicleRuntime.effectiveMode;
    // Copies the pointer, not the decoder: the object stays alive while replaced, but anything
    // done to it directly would remain after the restore.
    renaultZoe_ = vehicleRuntime.renaultZoe;
    nissanLeaf_ = vehicleRuntime.nissanLeaf;
    volkswagenMEB_ = vehicleRuntime.volkswagenMEB;
    bmwI3_ = vehicleRuntime.bmwI3;
    kiaEV6_ = vehicleRuntime.kiaEV6;
    porscheTaycan_ = vehicleRuntime.porscheTaycan;
    zoeProbe_ = vehicleRuntime.zoeProbe;
    zoeDetection_ = vehicleRuntime.zoeDetection;
  }
  {
    std::lock_guard lock(framesMu);
    signals_ = compiledSignals;
  }
  connection_ = loadActiveConnection();
}

RestoredProcessState::~RestoredProcessState() {
  // Must come before the saved decoders return, or the clearing would reset those instead.
  clearFrames();  // with the benchmark's own decoders, which it resets
  {
    std::unique_lock lock(vehicleRuntime.runtimeMu);
    vehicleRuntime.selectedMode = selectedMode_;
    vehicleRuntime.effectiveMode = effectiveMode_;
    vehicleRuntime.renaultZoe = std::move(renaultZoe_);
    // The saved pointers can be moved out because this object is ending.
    vehicleRuntime.nissanLeaf = std::move(nissanLeaf_);
    vehicleRuntime.volkswagenMEB = std::move(volkswagenMEB_);
    vehicleRuntime.bmwI3 = std::move(bmwI3_);
    vehicleRuntime.kiaEV6 = std::move(kiaEV6_);
    vehicleRuntime.porscheTaycan = std::move(porscheTaycan_);
    vehicleRuntime.zoeProbe = std::move(zoeProbe_);
    vehicleRuntime.zoeDetection = zoeDetection_;
  }
  {
    std::lock_guard lock(framesMu);
    compiledSignals = std::move(signals_);
  }
  storeActiveConnection(std::move(connection_));
  canActive.store(canActive_);
  workspaceBrand.store(workspace_);
}

void useFreshVehicleRuntime(int profile) {
  // Built before the lock is taken, so creating it from the profile doesn't hold up readers of the
  // runtime.
  auto renault = multibrand::NewRenaultZoeDecoder(multibrand::defaultRenaultZoeProfile()).value;
  std::unique_lock lock(vehicleRuntime.runtimeMu);
  vehicleRuntime.selectedMode = vehicleRuntime.effectiveMode = profile;
  vehicleRuntime.renaultZoe = std::move(renault);
  vehicleRuntime.nissanLeaf = std::make_shared<multibrand::NissanLeafDecoder>();
  vehicleRuntime.volkswagenMEB = std::make_shared<multibrand::VolkswagenMEBDecoder>();
  vehicleRuntime.bmwI3 = std::make_shared<multibrand::BMWi3Decoder>();
  vehicleRuntime.kiaEV6 = std::make_shared<multibrand::KiaEV6Decoder>();
  vehicleRuntime.porscheTaycan = std::make_shared<multibrand::PorscheTaycanDecoder>();
  vehicleRuntime.zoeProbe = std::make_shared<multibrand::ZoeProbeDetector>();
  vehicleRuntime.zoeDetection = {};
  // Runs with the exclusive lock still held and after all the pointers are replaced, so it works
  // on the new decoders.
  vehicleRuntime.resetDecodersLocked(true);
}

}  // namespace twk::bench
