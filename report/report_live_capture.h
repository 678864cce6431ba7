#pragma once
// The captures from the live records: each copies what it needs under the
// record's lock, releases it, and builds the snapshot from the copy.
#include <chrono>
#include <optional>
#include <string>

#include "report/report_snapshot.h"

namespace twk {

class BOLStore;

// Blocks until the battery data is complete enough for a report or the
// timeout passed (brand profiles wait at most 2 s).
void waitForBatteryReportData(std::chrono::milliseconds timeout);

// True when a Tesla snapshot can be taken at once: at least 96 committed
// groups, energy, state of charge and odometer.
bool teslaReportDataReady(int committedCount, bool haveEnergy, bool haveSOC, bool haveOdometer);

// The odometer in km from the vehicle vitals or the decoded values; takes framesMu.
std::optional<double> reportOdometerSnapshot();

// The device name of the open connection (fixed when it was opened); empty without one.
std::string reportInterfaceName();

// The capture of the vehicle profile in force: 3 Renault, 4 to 8 the brand
// capture, any other the Tesla capture (whose BOL rules use the store).
BatteryReportSnapshot captureBatteryReportSnapshot(BOLStore& bolStore);

}  // namespace twk
