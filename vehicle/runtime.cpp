/*
 * Holds the one shared vehicle runtime and takes it through its life: start-up fills in decoders
 * and modes, a new connection stops the readers and resets it, and received frames are routed to
 * the Renault parts. The selected mode is the choice made, the effective mode the one in force,
 * and routing looks at both. The modes can be read without a lock, while decoders, detector and
 * capture are changed with runtimeMu held for writing.
 */
#include "vehicle/runtime.h"

#include <mutex>

#include "services/folders.h"
#include "services/workspace.h"
#include "common/path_text.h"
#include "link/frames_mutex.h"
#include "tesla/bms_request.h"
#include "tesla/tesla_state.h"
#include "vehicle/brand_readers.h"
#include "vehicle/frame_queue.h"
#include "vehicle/frame_router.h"
#include "vehicle/renault_steps.h"
#include "vehicle/vehicle_profile.h"

namespace twk {

VehicleRuntime vehicleRuntime;

namespace {

// These must equal the response identifiers of zoeGroup and zoeDID; otherwise probe replies would
// not reach the Renault decoder under the automatic profile.
constexpr uint32_t kZoePhase1ResponseID = 0x7BB;
constexpr uint32_t kZoePhase2ResponseID = 0x18DAF1DB;

VehicleRuntimeScreen installedScreen;

}  // namespace

void installVehicleRuntimeScreen(const VehicleRuntimeScreen& screen) { installedScreen = screen; }
const VehicleRuntimeScreen& vehicleRuntimeScreen() { return installedScreen; }

// Needs runtimeMu held for writing. The pointers are null until initVehicleRuntime has filled
// them, hence the tests. With detectorToo false the detector keeps what it has gathered.
void VehicleRuntime::resetDecodersLocked(bool detectorToo) {
  renaultCapture.clear();
  renaultDecoderResetLocked();
  if (nissanLeaf) nissanLeaf->Reset();
  if (volkswagenMEB) volkswagenMEB->Reset();
  if (bmwI3) bmwI3->Reset();
  if (kiaEV6) kiaEV6->Reset();
  if (porscheTaycan) porscheTaycan->Reset();
  // The readers' counts belong to what the decoders hold: the page shows both.
  resetBrandReaderTraffic();
  if (detectorToo) zoeDetectorResetLocked();
}

Error initVehicleRuntime() {
  installBMSRequestRoad({&allowTeslaDecoders, &currentVehicleProfileMode, &enqueueFrame});
  // The profile path is formed from appDir, so the folder has to be known first.
  if (appDir.empty()) initFolders();
  const std::string profilePath = utf8FromPath(pathFromUtf8(appDir) / "renault_zoe_profile.json");
  // Called before the lock below because it takes runtimeMu itself. An error does not stop the
  // start-up: it is kept in profileError and returned at the end.
  Error result = loadRenaultZoeProfileAtStart(profilePath);

  auto nissan = std::make_shared<multibrand::NissanLeafDecoder>();
  auto vw = std::make_shared<multibrand::VolkswagenMEBDecoder>();
  auto bmw = std::make_shared<multibrand::BMWi3Decoder>();
  auto kia = std::make_shared<multibrand::KiaEV6Decoder>();
  auto porsche = std::make_shared<multibrand::PorscheTaycanDecoder>();
  nissan->Reset();
  vw->Reset();
  bmw->Reset();
  kia->Reset();
  porsche->Reset();

  const int brand = workspaceBrand.load();
  // The workspace's number doubles as a profile number: a non-Tesla make starts on its own
  // profile, anything else on the automatic one.
  const int start = isNonTeslaProfile(brand) ? brand : kProfileAuto;
  {
    std::unique_lock lock(vehicleRuntime.runtimeMu);
    vehicleRuntime.selectedMode = start;
    vehicleRuntime.effectiveMode = start;
    vehicleRuntime.nissanLeaf = std::move(nissan);
    vehicleRuntime.volkswagenMEB = std::move(vw);
    vehicleRuntime.bmwI3 = std::move(bmw);
    vehicleRuntime.kiaEV6 = std::move(kia);
    vehicleRuntime.porscheTaycan = std::move(porsche);
    zoeDetectorResetLocked();
    vehicleRuntime.zoeDetection = {};
    vehicleRuntime.profilePath = profilePath;
    vehicleRuntime.renaultCapture.clear();
    vehicleRuntime.profileError = result ? result.text() : std::string();
  }
  ensureRenaultProfileGuide();
  return result;
}

void resetVehicleDecoder() {
  std::unique_lock lock(vehicleRuntime.runtimeMu);
  // With both modes automatic the detector starts afresh too. If the selection is automatic but
  // the effective mode is already Renault Zoe, this is false and the detector is left alone.
  const bool automatic = vehicleRuntime.selectedMode == kProfileAuto && vehicleRuntime.effectiveMode == kProfileAuto;
  vehicleRuntime.resetDecodersLocked(automatic);
}

// The stops come first, with no lock held: a reader fetches its decoder under runtimeMu, so
// waiting for it while holding that lock could block forever.
void prepareVehicleRuntimeForConnection() {
  stopRenaultZoeIdentification();
  stopRenaultZoeLBC();
  stopAllBrandReaders();
  forgetBMWi3Signature();
  int selected;
  {
    std::unique_lock lock(vehicleRuntime.runtimeMu);
    // Falls back to the selection, so a make adopted on an earlier connection is not carried over
    // to the next car.
    vehicleRuntime.effectiveMode = vehicleRuntime.selectedMode.load();
    vehicleRuntime.zoeDetection = {};
    vehicleRuntime.resetDecodersLocked(true);
    selected = vehicleRuntime.selectedMode;
  }
  // Profiles 1, 2 and 5 keep the user's bit rate and pins.
  const bool standardBus = selected != kProfileTesla3Y && selected != kProfileTeslaSX && selected != kProfileVolkswagenMEB;
  // Works on the copy taken under the lock, so the screen step runs with runtimeMu released.
  if (standardBus && installedScreen.selectStandardBusSettings) installedScreen.selectStandardBusSettings();
}

// The result is copied while the lock is held, since platform refers into the runtime. A platform
// that is empty or only white space gives the general name.
std::string detectedZoePlatformLabel() {
  std::shared_lock lock(vehicleRuntime.runtimeMu);
  const std::string& platform = vehicleRuntime.zoeDetection.platform;
  return platform.find_first_not_of(" \t\r\n") == std::string::npos ? "Renault Zoe" : platform;
}

// The detector goes by the selected mode, the decoder mainly by the effective one. With both
// automatic, identifier 0x7BB goes to detector and decoder, 0x123 to the detector alone; with both
// set to Kia, neither gets a frame.
SelectedVehicleRoute routeSelectedVehicleFrame(int selectedMode, int effectiveMode, uint32_t id) {
  SelectedVehicleRoute r;
  r.detector = selectedMode == kProfileAuto || selectedMode == kProfileRenaultZoe;
  r.renaultDecoder = effectiveMode == kProfileRenaultZoe ||
                     (selectedMode == kProfileAuto && (id == kZoePhase1ResponseID || id == kZoePhase2ResponseID));
  return r;
}

// Data is taken as a span over the frame's own bytes, so the frame must outlive the use of the
// view.
multibrand::FrameView brandFrameView(const CANFrame& frame) {
  multibrand::FrameView f;
  f.Time = frame.Time;
  f.Timestamp = frame.Timestamp;
  f.ID = frame.ID;
  f.Extended = frame.Extended;
  f.Data = frame.Data.span();
  f.RxStatus = frame.RxStatus;
  f.Direction = directionText(frame.Direction);
  return f;
}

void observeSelectedVehicleFrame(const CANFrame& frame) {
  // Most frames reach no Renault part (the Tesla workspace, the other makes,
  // the automatic profile between probes): they are passed over without a lock.
  const SelectedVehicleRoute seen =
      routeSelectedVehicleFrame(vehicleRuntime.selectedMode, vehicleRuntime.effectiveMode, frame.ID);
  if (!seen.renaultDecoder && !(seen.detector && multibrand::ZoeProbeDetector::AnyListening())) return;
  const multibrand::FrameView f = brandFrameView(frame);
  // Held for writing while the parts observe, so the capture's order is the decoder's.
  std::unique_lock lock(vehicleRuntime.runtimeMu);
  // Worked out again, because the modes may have changed between the look without a lock and
  // taking it.
  const SelectedVehicleRoute route =
      routeSelectedVehicleFrame(vehicleRuntime.selectedMode, vehicleRuntime.effectiveMode, frame.ID);
  if (route.detector) zoeDetectorObserveLocked(f);
  // The capture takes a frame only when a decoder observes it too, so both cover the same frames.
  if (route.renaultDecoder && vehicleRuntime.renaultZoe) {
    renaultDecoderObserveLocked(f);
    vehicleRuntime.renaultCapture.append(f);
  }
}

// Once per frame on the frame road: no lock.
int currentVehicleProfileMode() { return vehicleRuntime.effectiveMode.load(); }

int currentSelectedVehicleProfileMode() { return vehicleRuntime.selectedMode.load(); }

// Judged by the effective mode, so the answer can change while the selection stays automatic.
bool isNonTeslaBatteryProfile() { return isNonTeslaProfile(currentVehicleProfileMode()); }

bool allowTeslaDecoders() { return workspaceAllowsTesla() && !isNonTeslaBatteryProfile(); }

void applyManualTeslaPlatform(int profile) {
  if (profile != kProfileTesla3Y && profile != kProfileTeslaSX) return;
  // framesMu is taken before teslaBMS.mu; code that needs both must keep this order, or two
  // threads could wait for each other.
  std::lock_guard frames(framesMu);
  std::lock_guard bms(teslaBMS.mu);
  // The user's choice stands as it is: no priority check, nothing cleared.
  teslaBMS.platform = profile == kProfileTesla3Y ? "3Y" : "SX";
  teslaBMS.platformSource = "MANUAL PROFILE";
}

}  // namespace twk
