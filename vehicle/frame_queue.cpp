#include "vehicle/frame_queue.h"

#include <algorithm>
#include <mutex>

#include "services/status.h"
#include "common/errorf.h"
#include "link/active_connection.h"
#include "link/decoded_values.h"
#include "link/frames_mutex.h"
#include "link/signal_map.h"
#include "tesla/bms_decoder.h"
#include "tesla/bms_request.h"
#include "tesla/tesla_state.h"
#include "tesla/vehicle_decoder.h"
#include "vehicle/brand_views.h"
#include "vehicle/frame_road_view.h"
#include "vehicle/frame_router.h"
#include "vehicle/vehicle_profile.h"

namespace twk {

FrameRing pendingFrames(kPendingFrameLimit);
FrameRing storedFrames(kStoredFrameLimit);
std::atomic<uint64_t> droppedPendingFrames{0};
uint64_t droppedAtSessionStart = 0;  // guarded by framesMu

namespace {

// Window thread only.
std::string lastShownVIN;
std::vector<CANFrame> batch;  // reused by every drain
uint64_t lostShown = 0;       // the session's dropped frames the view shows

}  // namespace

void enqueueFrame(const CANFrame& frame) {
  observeRenaultZoeLBCFrame(frame);
  observeNissanLeafLBCFrame(frame);
  observeVolkswagenMEBFrame(frame);
  observeBMWi3Frame(frame);
  observeKiaEV6Frame(frame);
  observePorscheTaycanFrame(frame);
  observeSelectedVehicleFrame(frame);
  std::lock_guard lock(framesMu);
  if (!pendingFrames.push(frame)) droppedPendingFrames.fetch_add(1, std::memory_order_relaxed);
}

void drainPendingFrames() {
  bool empty;
  {
    std::lock_guard lock(framesMu);
    empty = pendingFrames.empty();
    if (!empty) {
      batch.clear();
      pendingFrames.appendTo(batch);
      pendingFrames.clear();
    }
  }
  if (empty) {
    // A Phase 1 verdict can come after the car's last frame; an empty tick changes nothing else.
    applyConfirmedZoeDetectionIfAny();
    return;
  }

  applyConfirmedZoeDetectionIfAny();

  std::size_t stored, values;
  bool vinChanged;
  {
    std::lock_guard lock(framesMu);
    for (const CANFrame& f : batch) storedFrames.push(f);
    for (const CANFrame& f : batch) {
      if (!allowTeslaDecoders()) continue;
      decodeTeslaBMSFrameLocked(f);
      decodeTeslaVehicleVitalsFrameLocked(f);
      decodeFrameLocked(f);
    }
    if (isNonTeslaBatteryProfile()) syncRenaultDecodedValuesLocked(now());
    stored = storedFrames.size();
    values = decodedValues.size();
    // Compared here, so that an unchanged VIN is not copied on every tick.
    std::string zoeVIN;
    std::string_view vin = vehicleVitals.vin;
    if (currentVehicleProfileMode() == 3) {
      const auto zoe = renaultZoeSnapshot();
      if (zoe.VIN.Valid) zoeVIN = zoe.VIN.Value;
      vin = zoeVIN;
    }
    vinChanged = vin != lastShownVIN;
    if (vinChanged) lastShownVIN = vin;
  }

  FrameRoadView* view = frameRoadView();
  if (vinChanged && view) view->showVIN(lastShownVIN);
  if (allowTeslaDecoders() && currentTeslaPlatform() == "SX" && bmsRequestActive.load() == 1) {
    stopBMSLoggingRequest("Zatrzymano żądanie 0x333 — wykryto Tesla Legacy S/X.");
  }
  // Frames left over from a closed connection, or only our own sent ones,
  // say nothing about the car.
  if (canActive.load() == 0 && loadActiveConnection() &&
      std::any_of(batch.begin(), batch.end(), [](const CANFrame& f) { return !f.isTX(); })) {
    canActive.store(1);
    if (view) view->showCarConnected();
  }
  // Frames the full queue had to drop are never lost silently: the CAN
  // recorder page has a line for them, which keeps the status line free for
  // what is running.
  if (const uint64_t lost = droppedFramesInSession(); lost != lostShown) {
    lostShown = lost;
    if (view) view->showFramesLost(lost);
  }

  if (view) view->showDrainedFrames(batch, stored, values);
}

void forgetShownVIN() { lastShownVIN.clear(); }

uint64_t droppedFramesInSession() {
  std::lock_guard lock(framesMu);
  return droppedPendingFrames.load() - droppedAtSessionStart;
}

std::vector<DecodedValue> snapshotDecodedValues() {
  std::lock_guard lock(framesMu);
  return decodedValues.snapshot();
}

std::vector<CANFrame> snapshotStoredFrames() {
  std::vector<CANFrame> out;
  std::lock_guard lock(framesMu);
  storedFrames.appendTo(out);
  return out;
}

void clearFrames() {
  resetVehicleDecoder();
  {
    std::lock_guard lock(framesMu);
    storedFrames.clear();
    pendingFrames.clear();
    decodedValues.clear();
    vehicleVitals = VehicleVitalsState{};
    droppedAtSessionStart = droppedPendingFrames.load();
  }
  lostShown = 0;
  FrameRoadView* view = frameRoadView();
  if (view) {
    view->showVIN("");
    view->clearFrameList();
  }
  resetTeslaBMSState();
  applyManualTeslaPlatform(currentVehicleProfileMode());
  lastShownVIN.clear();
  if (view) view->showEmptySession();
  setStatus("Wyczyszczono bieżącą sesję.");
}

}  // namespace twk
