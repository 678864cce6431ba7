#pragma once
// The captures that turn copies of the live records into one report snapshot.
// Each takes plain data, so tests give them fixed records; the live versions
// (report_live_capture.h) copy the records under their locks and call these.
#include <optional>
#include <string>
#include <vector>

#include "common/clock.h"
#include "common/decoded_value.h"
#include "multibrand/snapshot.h"
#include "report/report_snapshot.h"
#include "tesla/tesla_state.h"

namespace twk {

class BOLStore;

// What every capture takes from outside the vehicle's records.
struct ReportCaptureContext {
  TimePoint now{};
  int language = 0;
  std::string interfaceName;          // device name of the open connection; empty without one
  std::optional<double> odometerKm;   // the shared odometer reading (vitals or decoded values)
};

// The Tesla records as copied at one moment.
struct TeslaCaptureInput {
  VehicleVitalsState vitals;
  TeslaBMSMeasurements bms;
  std::string platform;
  std::string platformSource;
  std::vector<std::string> activeAlerts;  // names of the active, fresh alert values
};

// The odometer in km: the vitals' reading when present and not negative, else
// the first decoded value named "Odometer" or "Przebieg" (any case) in
// 0..3,000,000 km, converted from miles when its unit names miles.
std::optional<double> odometerFromRecords(bool haveOdometer, double odometerKm, const std::vector<DecodedValue>& values);

// The names of alert-like, active values fresh within 10 s of now, in ascending byte order.
std::vector<std::string> activeAlertNames(const std::vector<DecodedValue>& values, TimePoint now);

BatteryReportSnapshot captureTeslaBatteryReport(const TeslaCaptureInput& in, const ReportCaptureContext& ctx,
                                                BOLStore& bolStore);
// Nissan, Volkswagen, BMW, Kia/Hyundai and Porsche.
BatteryReportSnapshot captureUniversalBatteryReportSnapshot(const multibrand::BatterySnapshot& b,
                                                            const ReportCaptureContext& ctx);
BatteryReportSnapshot captureRenaultBatteryReport(const multibrand::BatterySnapshot& b, const ReportCaptureContext& ctx);

}  // namespace twk
