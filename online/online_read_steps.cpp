/*
 * Keeps one read's state in process-wide stores: a reset empties them, received frames are pushed
 * and decoded into them, and two tests judge the battery snapshot that results. The reset has to
 * come before the first frame, or counters and values of the previous car would enter the next
 * report. The early-stop test captures its own snapshot; the gate judges the one it is given and
 * accepts fewer groups.
 */
#include "online/online_read_steps.h"

#include <mutex>

#include "app/services/app_settings.h"
#include "app/services/workspace.h"
#include "link/active_connection.h"
#include "link/decoded_values.h"
#include "link/frames_mutex.h"
#include "link/signal_map.h"
#include "report/bol_references.h"
#include "report/report_live_capture.h"
#include "report/report_snapshot.h"
#include "tesla/bms_decoder.h"
#include "tesla/bms_request.h"
#include "tesla/tesla_state.h"
#include "tesla/vehicle_decoder.h"
#include "vehicle/frame_queue.h"
#include "vehicle/runtime.h"

namespace twk {

void resetOnlineTeslaSession() {
  workspaceBrand.store(2);
  savedVehicleProfile.store(0);
  prepareVehicleRuntimeForConnection();
  {
    // The two locks are taken one after the other, never nested, so this reset adds no lock order
    // to respect.
    std::lock_guard lock(framesMu);
    storedFrames.reset(kOnlineStoredFrameLimit, FrameRing::WhenFull::Refuse);
    pendingFrames.reset(kPendingFrameLimit, FrameRing::WhenFull::DropOldest);
    decodedValues.clear();
    vehicleVitals = VehicleVitalsState();
  }
  {
    std::lock_guard lock(teslaBMS.mu);
    resetTeslaBMSRecordLocked(teslaBMS, TeslaBMSReset::Everything);
  }
  resetTeslaFrameCountMap();
  bmsRequestSentCount.store(0);
  tesla333RxCount.store(0);
  tesla401RxCount.store(0);
  tesla6F2RxCount.store(0);
  canActive.store(0);
}

void decodeOnlineTeslaFrame(const CANFrame& frame) {
  canActive.store(1);
  std::lock_guard lock(framesMu);
  storedFrames.push(frame);  // refused once full: decoded, not stored
  decodeTeslaBMSFrameLocked(frame);
  decodeTeslaVehicleVitalsFrameLocked(frame);
  decodeFrameLocked(frame);
}

bool onlineTeslaSnapshotReady() {
  BOLFileStore file(batterySOHReferencePath());
  ReadOnlyBOLStore readOnly(file);
  const BatteryReportSnapshot s = captureBatteryReportSnapshot(readOnly);
  // With 96 groups and pack voltage but no SOC, "3Y" reads on while "SX" may stop.
  if (s.Platform == "3Y") return s.HavePackVoltage && s.HaveSOC && s.ValidGroupCount >= 90;
  if (s.Platform == "SX") return s.HavePackVoltage && s.ValidGroupCount >= 90;
  return false;
}

bool onlineSnapshotHasMinimumData(const BatteryReportSnapshot& s) {
  if (s.Platform != "3Y" && s.Platform != "SX") return false;
  if (!s.HavePackVoltage || s.PackVoltage < 100) return false;
  // 85 groups pass alone; 40 pass only with both SOC and energy.
  return s.ValidGroupCount >= 80 || (s.HaveSOC && s.HaveEnergy);
}

}  // namespace twk
