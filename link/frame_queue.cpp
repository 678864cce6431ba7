/*
 * Carries received CAN frames from the receiving side to the window. enqueueFrame shows each frame
 * to the observers and puts it into pendingFrames; drainPendingFrames moves the waiting frames
 * into batch, stores and decodes them, then updates the controls of the current page. Both rings
 * and the decoded values are touched under framesMu, and the controls are updated after it is
 * released. clearFrames empties the same state together with the controls that show it.
 */
#include "link/frame_queue.h"

#include <mutex>

#include "app/controls.h"
#include "app/navigation.h"
#include "app/status.h"
#include "app/ui_ops.h"
#include "app/win_messages.h"
#include "common/errorf.h"
#include "link/active_connection.h"
#include "link/can_frame_page.h"
#include "link/connection_flow.h"
#include "link/decoded_lists.h"
#include "link/decoded_values.h"
#include "link/frames_mutex.h"
#include "link/signal_map.h"
#include "tesla/battery_page.h"
#include "tesla/bms_decoder.h"
#include "tesla/bms_request.h"
#include "tesla/tesla_state.h"
#include "tesla/vehicle_decoder.h"
#include "vehicle/brand_views.h"
#include "vehicle/frame_router.h"
#include "vehicle/vehicle_profile.h"

namespace twk {

// Built with the default DropOldest rule, so a full queue gives up its oldest frame for the new
// one.
FrameRing pendingFrames(kPendingFrameLimit);
FrameRing storedFrames(kStoredFrameLimit);
// Raised by enqueueFrame and read by the drain, hence atomic; clearFrames leaves it running.
std::atomic<uint64_t> droppedPendingFrames{0};

namespace {

constexpr std::size_t kFrameListRowLimit = 1500;
constexpr auto kDecodedListRefreshInterval = std::chrono::milliseconds(500);

// Window thread only.
std::string lastShownVIN;
// Zero until the first refresh, which therefore runs without waiting for the interval.
TimePoint lastDecodedRefresh{};
// The value of droppedPendingFrames at the last status message.
uint64_t droppedReported = 0;
std::vector<CANFrame> batch;  // reused by every drain

// The part about lost frames appears once the counter is above zero.
std::string counterLine(std::size_t stored, std::size_t rows, std::size_t values) {
  std::string line = fmt::format("Ramki w sesji: {} | widoczne: {} | sygnały: {} | {}", stored, rows, values,
                                 currentDecoderCounterText());
  if (const uint64_t dropped = droppedPendingFrames.load()) line += fmt::format(" | utracone: {}", dropped);
  return line;
}

bool matchesFilter(const CANFrame& f, const std::optional<uint32_t>& filter) { return !filter || f.ID == *filter; }

std::size_t listRowCount(Handle list) { return static_cast<std::size_t>(sendMessage(list, win::LB_GETCOUNT, 0, 0)); }

// The zero check keeps the unsigned rows - 1 from wrapping around on an empty list.
void scrollToLastRow(Handle list, std::size_t rows) {
  if (rows > 0) sendMessage(list, win::LB_SETTOPINDEX, rows - 1, 0);
}

// The batch's frames that pass the filter go to the CAN frame list, which keeps its newest 1500 rows.
void appendToFrameList(std::size_t stored, std::size_t values) {
  // Read once per batch, so one filter applies to all its frames.
  const auto filter = parseHexFilter(getText(canFilterEdit));
  for (const CANFrame& f : batch) {
    if (matchesFilter(f, filter)) listAdd(canFrameList, formatFrame(f));
  }
  std::size_t rows = listRowCount(canFrameList);
  // With 1500 rows shown and 20 added, the 20 topmost rows go.
  while (rows > kFrameListRowLimit) {
    sendMessage(canFrameList, win::LB_DELETESTRING, 0, 0);
    --rows;
  }
  scrollToLastRow(canFrameList, rows);
  setText(canFrameCountLabel, counterLine(stored, rows, values));
}

}  // namespace

// The observers run before framesMu is taken, so their work does not hold up the drain. Relaxed
// order is enough for the counter, as no other data depends on it.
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
  {
    // Held just long enough to copy the queue out, so that enqueueFrame waits as little as
    // possible.
    std::lock_guard lock(framesMu);
    if (pendingFrames.empty()) return;  // an empty tick changes nothing at all
    batch.clear();
    pendingFrames.appendTo(batch);
    pendingFrames.clear();
  }

  // Called while framesMu is free, and before the decoder and profile checks below.
  applyConfirmedZoeDetectionIfAny();

  std::size_t stored, values;
  std::string vin;
  {
    std::lock_guard lock(framesMu);
    // Every frame of the batch is stored, also when the Tesla decoders are not allowed and the
    // next loop skips it.
    for (const CANFrame& f : batch) storedFrames.push(f);
    for (const CANFrame& f : batch) {
      if (!allowTeslaDecoders()) continue;
      decodeTeslaBMSFrameLocked(f);
      decodeTeslaVehicleVitalsFrameLocked(f);
      decodeFrameLocked(f);
    }
    if (isNonTeslaBatteryProfile()) syncRenaultDecodedValuesLocked(now());
    // Copied under the lock, so that the controls can be filled after it is released.
    stored = storedFrames.size();
    values = decodedValues.size();
    vin = vehicleVitals.vin;
    // In mode 3 the VIN comes from the Zoe snapshot instead; one that is not valid gives an empty
    // text, which clears the badge.
    if (currentVehicleProfileMode() == 3) {
      const auto zoe = renaultZoeSnapshot();
      vin = zoe.VIN.Valid ? zoe.VIN.Value : std::string();
    }
  }

  // The badge is redrawn on a change only, not on every tick.
  if (vin != lastShownVIN) {
    lastShownVIN = vin;
    setText(vinBadge, vin.empty() ? std::string() : "VIN: " + vin);
    invalidateControl(vinBadge);
  }
  if (allowTeslaDecoders() && currentTeslaPlatform() == "SX" && bmsRequestActive.load() == 1) {
    stopBMSLoggingRequest("Zatrzymano żądanie 0x333 — wykryto Tesla Legacy S/X.");
  }
  // Runs for the first batch after canActive was 0; later batches find 1 and skip it.
  if (canActive.load() == 0) {
    canActive.store(1);
    setLamp("green", "Program jest połączony z interfejsem i autem — odbierane są ramki CAN.");
    setText(dashStatusLine, "Stan: POŁĄCZONO Z AUTEM — aktywny odbiór CAN");
    setText(connectionStateText,
            "URZĄDZENIE USB: WYKRYTE\r\nINTERFEJS OTWARTY PRZEZ PROGRAM: TAK\r\nPOŁĄCZENIE Z AUTEM: AKTYWNE\r\nPROFIL: " +
                vehicleProfileDisplayName(currentVehicleProfileMode()) + "\r\n\r\nOdbiór ramek CAN jest aktywny.");
  }
  // Frames the full queue had to drop are never lost silently.
  if (const uint64_t dropped = droppedPendingFrames.load(); dropped != droppedReported) {
    // Reports the growth since the last message: a counter of 12 after 5 reported gives 7.
    setStatus(fmt::format("Utracono {} ramek CAN: kolejka odbioru była pełna.", dropped - droppedReported));
    droppedReported = dropped;
  }

  if (currentPage == kPageCANRecorder) {
    appendToFrameList(stored, values);
  } else if (currentPage == kPageAlerts || currentPage == kPageLiveData) {
    const TimePoint t = now();
    // The recorder list takes every batch, but these lists are rebuilt at most once per 500 ms.
    if (isZeroTime(lastDecodedRefresh) || t - lastDecodedRefresh >= kDecodedListRefreshInterval) {
      lastDecodedRefresh = t;
      refreshDecodedLists(snapshotDecodedValues());
    }
  }
}

// Skips the interval and starts it anew, so the next drain does not redraw again at once.
void redrawDecodedListsNow() {
  lastDecodedRefresh = now();
  refreshDecodedLists(snapshotDecodedValues());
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

// Rebuilds the recorder list from the session store instead of appending a batch to it.
void refreshFrameListFromStored() {
  if (currentPage != kPageCANRecorder || !canFrameList) return;
  std::vector<CANFrame> frames;
  std::size_t values;
  {
    std::lock_guard lock(framesMu);
    storedFrames.appendTo(frames);
    values = decodedValues.size();
  }
  const auto filter = parseHexFilter(getText(canFilterEdit));
  listClear(canFrameList);
  // With 4000 stored frames the loop starts at index 2500. The cut comes before the filter, so a
  // filter can leave fewer than 1500 rows.
  const std::size_t from = frames.size() > kFrameListRowLimit ? frames.size() - kFrameListRowLimit : 0;
  for (std::size_t i = from; i < frames.size(); ++i) {
    if (matchesFilter(frames[i], filter)) listAdd(canFrameList, formatFrame(frames[i]));
  }
  const std::size_t rows = listRowCount(canFrameList);
  scrollToLastRow(canFrameList, rows);
  setText(canFrameCountLabel, counterLine(frames.size(), rows, values));
}

void clearFrames() {
  resetVehicleDecoder();
  {
    std::lock_guard lock(framesMu);
    // The pending queue goes too, or frames from before the clearing would enter the new session
    // on the next drain.
    storedFrames.clear();
    pendingFrames.clear();
    decodedValues.clear();
    vehicleVitals = VehicleVitalsState{};
  }
  setText(vinBadge, "");
  invalidateControl(vinBadge);
  listClear(canFrameList);
  resetTeslaBMSState();
  applyManualTeslaPlatform(currentVehicleProfileMode());
  // Forgotten along with the badge text, so that the same VIN counts as a change and is shown
  // again.
  lastShownVIN.clear();
  for (int i = 0; i < kCellTileCount; ++i) {
    cellStates[i] = 0;
    setText(cellLabels[i], "—");
    invalidateControl(cellLabels[i]);
  }
  populateBatteryModules();
  listClear(alertsList);
  listClear(liveList);
  clearLiveListCache();
  setText(canFrameCountLabel, "Ramki: 0");
  setStatus("Wyczyszczono bieżącą sesję.");
}

}  // namespace twk
