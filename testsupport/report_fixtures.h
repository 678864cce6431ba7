#pragma once
// Fixed battery reports for tests, benchmarks and the renderer tool: a Tesla
// Model 3/Y, a legacy Model S/X, a Nissan Leaf and a Renault Zoe (in Czech),
// each made through the report's own captures.
#include <filesystem>
#include <string>
#include <vector>

#include "multibrand/snapshot.h"
#include "report/bol_references.h"
#include "report/report_capture.h"
#include "report/report_snapshot.h"

namespace twk::testing {

// BOL references kept in memory.
class MemoryBOLStore : public BOLStore {
 public:
  BatterySOHReferences load() override { return refs; }
  void store(const BatterySOHReference& entry) override {
    refs[entry.VIN] = entry;
    ++stores;
  }
  BatterySOHReferences refs;
  int stores = 0;
};

// 2026-08-14 10:15:30 local time.
TimePoint reportFixtureTime();

// Tesla records of a Model 3 with the given number of committed groups.
TeslaCaptureInput teslaModel3YRecords(int groups = 96);
TeslaCaptureInput teslaLegacySXRecords();
multibrand::BatterySnapshot nissanLeafBrandSnapshot();
multibrand::BatterySnapshot renaultZoeBrandSnapshot();

BatteryReportSnapshot teslaModel3YReport(int groups = 96);
BatteryReportSnapshot teslaLegacySXReport();
BatteryReportSnapshot nissanLeafReport();
BatteryReportSnapshot renaultZoeCzechReport();

struct NamedReport {
  std::string name;
  BatteryReportSnapshot snapshot;
  int pages;  // the page count the report must print to
};
// The four fixtures of the renderer tool, in order.
std::vector<NamedReport> reportFixtures();

// The stand-in browser built beside the running program.
std::filesystem::path standInBrowserPath();

}  // namespace twk::testing
