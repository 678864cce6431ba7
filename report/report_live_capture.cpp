/*
 * Waits until the live records hold enough for a report, then takes the snapshot by the brand or
 * the Tesla route, depending on the vehicle profile in force. Vitals and decoded values are read
 * under framesMu and Tesla measurements under teslaBMS.mu; the two locks are taken one after the
 * other, not nested, and the report is built from copies with neither held. The wait and the
 * capture each read the profile for themselves, so a change in between takes effect in the
 * capture.
 */
#include "report/report_live_capture.h"

#include <mutex>
#include <thread>

#include "services/language.h"
#include "link/active_connection.h"
#include "link/decoded_values.h"
#include "link/frames_mutex.h"
#include "link/j2534_connection.h"
#include "report/report_capture.h"
#include "tesla/tesla_state.h"
#include "vehicle/brand_snapshots.h"
#include "vehicle/vehicle_profile.h"

namespace twk {
namespace {

// Any number outside 3 to 8, even an unknown one, takes the Tesla route.
bool isBrandProfile(int profile) { return profile >= 3 && profile <= 8; }

// The odometer is passed in because the Tesla capture derives it from records it has already
// copied, while the brand captures look it up.
ReportCaptureContext liveContext(std::optional<double> odometer) {
  ReportCaptureContext ctx;
  ctx.now = now();
  ctx.language = languageIndex();
  ctx.interfaceName = reportInterfaceName();
  ctx.odometerKm = odometer;
  return ctx;
}

BatteryReportSnapshot captureTeslaLive(BOLStore& bolStore) {
  TeslaCaptureInput in;
  std::vector<DecodedValue> values;
  {
    // One lock for both copies, so vitals and decoded values belong to the same moment.
    std::lock_guard lock(framesMu);
    in.vitals = vehicleVitals;
    values = decodedValues.snapshot();
  }
  {
    std::lock_guard lock(teslaBMS.mu);
    // The cast copies the measurement base alone and leaves the mutex behind; the platform fields
    // are therefore copied one by one.
    in.bms = static_cast<const TeslaBMSMeasurements&>(teslaBMS);
    in.platform = teslaBMS.platform;
    in.platformSource = teslaBMS.platformSource;
  }
  const ReportCaptureContext ctx =
      liveContext(odometerFromRecords(in.vitals.haveOdometer, in.vitals.odometerKm, values));
  // Uses the context's time, so alerts are judged at the moment the report carries.
  in.activeAlerts = activeAlertNames(values, ctx.now);
  return captureTeslaBatteryReport(in, ctx, bolStore);
}

}  // namespace

bool teslaReportDataReady(int committedCount, bool haveEnergy, bool haveSOC, bool haveOdometer) {
  return committedCount >= 96 && haveEnergy && haveSOC && haveOdometer;
}

// Returns nothing to tell readiness from a timeout. The deadline is tested first, so a zero
// timeout returns without looking at the data.
void waitForBatteryReportData(std::chrono::milliseconds timeout, const ReportWaitClock& clock) {
  const auto steadyNow = [&] { return clock.now ? clock.now() : std::chrono::steady_clock::now(); };
  const auto pause = [&](std::chrono::milliseconds d) {
    if (clock.sleep) clock.sleep(d);
    else std::this_thread::sleep_for(d);
  };
  const bool brand = isBrandProfile(currentVehicleProfileMode());
  // For a brand, 25 s becomes 2 s, while 500 ms stays 500 ms.
  const auto deadline = steadyNow() + (brand ? std::min(timeout, std::chrono::milliseconds(2000)) : timeout);
  for (;;) {
    if (steadyNow() >= deadline) return;
    if (brand) {
      if (currentVehicleReportDataAvailable()) return;
      pause(std::chrono::milliseconds(100));
      continue;
    }
    int committed = 0;
    bool energy = false, soc = false;
    {
      // Released before the odometer is read below, which takes framesMu.
      std::lock_guard lock(teslaBMS.mu);
      committed = teslaBMS.brickCommittedCount;
      energy = teslaBMS.haveEnergy;
      soc = teslaBMS.haveSOC;
    }
    if (teslaReportDataReady(committed, energy, soc, reportOdometerSnapshot().has_value())) return;
    pause(std::chrono::milliseconds(120));
  }
}

std::optional<double> reportOdometerSnapshot() {
  std::lock_guard lock(framesMu);
  if (vehicleVitals.haveOdometer && vehicleVitals.odometerKm >= 0) return vehicleVitals.odometerKm;
  // Reached also when the vitals hold a negative odometer; passing false keeps that value out.
  return odometerFromRecords(false, 0, decodedValues.snapshot());
}

std::string reportInterfaceName() {
  // The name is set once when the connection opens, before it is published.
  const std::shared_ptr<J2534Connection> connection = loadActiveConnection();
  return connection ? connection->deviceName() : std::string();
}

multibrand::BatterySnapshot reportBrandSnapshot(int profile) {
  switch (profile) {
    case kProfileNissanLeaf: return nissanLeafSnapshot();
    case kProfileVolkswagenMEB: return volkswagenMEBSnapshot();
    case kProfileBMWi3: return bmwI3Snapshot();
    case kProfileKiaEV6: return kiaEV6Snapshot();
    case kProfilePorscheTaycan: return porscheTaycanSnapshot();
    default: return renaultZoeSnapshot();
  }
}

BatteryReportSnapshot captureBatteryReportSnapshot(BOLStore& bolStore) {
  // Read once, so the brand snapshot and the capture function chosen for it belong to the same
  // profile.
  const int profile = currentVehicleProfileMode();
  if (!isBrandProfile(profile)) return captureTeslaLive(bolStore);
  const multibrand::BatterySnapshot brand = reportBrandSnapshot(profile);
  const ReportCaptureContext ctx = liveContext(reportOdometerSnapshot());
  return profile == kProfileRenaultZoe ? captureRenaultBatteryReport(brand, ctx)
                                       : captureUniversalBatteryReportSnapshot(brand, ctx);
}

}  // namespace twk
