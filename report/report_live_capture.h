#pragma once
// The captures from the live records: each copies what it needs under the
// record's lock, releases it, and builds the snapshot from the copy.
#include <chrono>
#include <functional>
#include <optional>
#include <string>

#include "multibrand/snapshot.h"
#include "report/report_snapshot.h"

namespace twk {

class BOLStore;

// The clock and the pause of the data wait; the steady clock and a real sleep when empty.
struct ReportWaitClock {
  std::function<std::chrono::steady_clock::time_point()> now;
  std::function<void(std::chrono::milliseconds)> sleep;
};

// Blocks until the battery data is complete enough for a report or the
// timeout passed. Brand profiles (3 to 8) wait at most 2 s and return as soon
// as the brand in force has data; Tesla waits for the groups, energy, SOC and odometer.
void waitForBatteryReportData(std::chrono::milliseconds timeout, const ReportWaitClock& clock = {});

// True when a Tesla snapshot can be taken at once: at least 96 committed
// groups, energy, state of charge and odometer.
bool teslaReportDataReady(int committedCount, bool haveEnergy, bool haveSOC, bool haveOdometer);

// The odometer in km from the vehicle vitals or the decoded values; takes framesMu.
std::optional<double> reportOdometerSnapshot();

// The device name of the open connection (fixed when it was opened); empty without one.
std::string reportInterfaceName();

// The brand snapshot of a profile: 4 Nissan Leaf, 5 Volkswagen MEB, 6 BMW i3,
// 7 Kia EV6, 8 Porsche Taycan, any other the Renault Zoe (a copy of the live decoder's).
multibrand::BatterySnapshot reportBrandSnapshot(int profile);

// The capture of the vehicle profile in force: 3 Renault, 4 to 8 the brand
// capture, any other the Tesla capture (whose BOL rules use the store).
BatteryReportSnapshot captureBatteryReportSnapshot(BOLStore& bolStore);

}  // namespace twk
