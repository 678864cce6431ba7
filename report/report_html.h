#pragma once
// The battery report as one self-contained HTML document of A4 pages, in the
// snapshot's language. The renderer reads only its arguments and the built-in
// logo: no file, lock or live state.
#include <optional>
#include <string>

#include "report/report_snapshot.h"

namespace twk {

struct ReportRenderOptions {
  // The PDF of this report is mailed to the report recipient: page 3 says so.
  bool mailedCopy = false;
};

std::string batteryReportHTML(const BatteryReportSnapshot& s, const ReportRenderOptions& options = {});

// "TWK-BR-<VIN part>-<yyyymmdd>-<hhmmss>" in local time.
std::string batteryReportID(const BatteryReportSnapshot& s);

// The state of health the report shows and the texts that go with its case.
struct ReportSOH {
  std::optional<double> value;
  bool direct = false;      // the vehicle's own SOH was used
  bool usableBOL = false;   // BOL and Nominal Full form a usable reference
  std::string heading;      // "SOH" or "ENERGY SOH*"
  std::string source;       // empty without a value
  std::string bigNumber;    // "87.3%", "TEST REQUIRED" or "n/a"
  std::string degradation;  // "12.66%" or "n/a"
  std::string barWidth;     // "87.3", within 0..100
};
ReportSOH reportSOH(const BatteryReportSnapshot& s);

// Number of manufacturer pages (18 values a page) and of all pages.
int manufacturerPageCount(const BatteryReportSnapshot& s);
int reportPageTotal(const BatteryReportSnapshot& s);

// Page 3's source note names an online-made report by its data source.
bool isOnlineMadeReport(const BatteryReportSnapshot& s);

}  // namespace twk
