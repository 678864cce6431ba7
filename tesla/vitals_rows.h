#pragma once
// The Tesla VITALS rows: a fixed, ordered list of named vehicle and battery
// values with a short explanation each, built from copies of the records.
// An unknown value reads "n/a" and its description says why.
#include <initializer_list>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "common/clock.h"
#include "common/decoded_value.h"
#include "common/vital_item.h"
#include "tesla/tesla_state.h"

namespace twk {

// Miles per kilometre, in both directions.
constexpr double kMilesPerKm = 0.62137119223733;

// The beginning-of-life energy chosen for its row.
struct VitalBOLChoice {
  double kWh = 0;
  std::string source;
  bool estimated = false;
};

// The copies one build works from.
struct TeslaVitalsInputs {
  TimePoint buildTime{};
  int language = 0;
  std::vector<DecodedValue> decoded;
  VehicleVitalsState vitals;
  TeslaBMSMeasurements bms;  // the measurements of the BMS record
  TimePoint lastKnownFrame{};
  std::string platform;
  std::optional<VitalBOLChoice> bol;
  // The build time's zone: seconds east of UTC and its short name (may be empty).
  int utcOffsetSeconds = 0;
  std::string zoneName;
};

// The first decoded value whose trimmed name equals one of the candidates
// (tried in order, case ignored); none when no candidate matches.
std::optional<DecodedValue> findDecodedVital(const std::vector<DecodedValue>& values,
                                             std::initializer_list<std::string_view> names);

// 68 rows, and up to two more on the legacy S/X.
std::vector<VitalItem> buildTeslaVitalItems(const TeslaVitalsInputs& in);

// "Mon Jan 2 15:04:05 2006" of a time in local time.
std::string vitalsClockText(TimePoint t);
// The local zone of a time: seconds east of UTC and the short name.
int localUTCOffsetSeconds(TimePoint t);
std::string localZoneName(TimePoint t);

// Takes framesMu, then the BMS lock, one after the other, and copies what the
// rows read (the beginning-of-life choice is left to the caller).
TeslaVitalsInputs copyTeslaVitalsInputs(TimePoint buildTime, int language);

}  // namespace twk
