#pragma once
// The one-page PDFs of what the user is looking at: the VITALS rows (kind 0)
// or the fresh active alerts (kind 1), written as an A4 HTML page into the
// Battery Reports folder, printed with the report printer and opened; the
// HTML page stays and is opened when no browser is found or printing fails.
#include <filesystem>
#include <functional>
#include <string>
#include <string_view>
#include <vector>

#include "common/clock.h"
#include "common/decoded_value.h"
#include "common/vital_item.h"
#include "report/report_command.h"

namespace twk {

inline constexpr int kViewVitals = 0;
inline constexpr int kViewAlerts = 1;

// What the page shows, taken once from the live records.
struct CurrentViewPage {
  int kind = kViewVitals;
  int language = 0;  // 1 English, 2 German, 3 Russian, 4 Czech, Polish otherwise
  std::string vehicle;
  std::string vin;                  // "n/a" when none is known
  std::vector<VitalItem> vitals;    // kind 0, in their order
  std::vector<DecodedValue> alerts; // kind 1, sorted
};

// "Alerty / DTC" in the language for kind 1, "VITALS Basic" otherwise; also the caption of the boxes.
std::string viewPDFTitle(int kind, int language);

// The complete page; created is the time in its header.
std::string viewReportHTML(const CurrentViewPage& page, TimePoint created);
std::string viewReportHTML(int kind, TimePoint created);

// folder / "TARNWICK_VITALS_<VIN>_<yyyymmdd_hhmmss>" (ALERTS_DTC for kind 1), without extension.
std::filesystem::path viewPDFBasePath(const std::filesystem::path& folder, int kind, std::string_view vin,
                                      TimePoint created);

// The value of the first row named VIN (any case, trimmed) that holds a value other than n/a; "n/a" when none does.
std::string vinOfVitalItems(const std::vector<VitalItem>& rows);
// The display name trimmed, or else the workspace brand's name.
std::string safeVehicleText(std::string_view displayName, int workspaceBrand);

// From the live records: the fresh active alerts sorted by section and name,
// the VIN of the VITALS rows, the vehicle text, the whole page.
std::vector<DecodedValue> snapshotActiveAlertsForPDF();
std::string viewPDFVIN();
std::string viewPDFSafeVehicle();
CurrentViewPage currentViewPage(int kind);

struct CurrentViewSetup {
  ReportShell shell;
  std::filesystem::path folder;  // the Battery Reports folder when empty
  std::function<CurrentViewPage(int kind)> page;
  std::function<TimePoint()> clock;
  std::function<std::filesystem::path()> findBrowser;
  ReportPrinterOptions printer;
};

// The whole task on the calling thread; every outcome is shown to the user.
void generateCurrentViewPDF(int kind, const CurrentViewSetup& setup);
void generateCurrentViewPDF(int kind);

}  // namespace twk
