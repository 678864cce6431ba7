#include "report/current_view_pdf.h"

#include <gtest/gtest.h>

#include "testsupport/text_checks.h"

#include <algorithm>
#include <mutex>

#include "services/contactor_state_text.h"
#include "services/language.h"
#include "services/workspace.h"
#include "common/file_write.h"
#include "common/path_text.h"
#include "report/report_logo.h"
#include "report/vitals_items.h"
#include "testsupport/environment.h"
#include "testsupport/printed_pages.h"
#include "testsupport/report_fixtures.h"
#include "testsupport/scoped_language.h"
#include "testsupport/simulated_model3y.h"
#include "testsupport/recording_report_shell.h"
#include "testsupport/temp_dir.h"

namespace twk {
namespace {

namespace fs = std::filesystem;
using std::chrono::milliseconds;

using testing::has;

// The command fixture below reuses this page and overrides its kind and VIN.
CurrentViewPage alertsPage(int language, std::vector<DecodedValue> alerts) {
  CurrentViewPage p;
  p.kind = kViewAlerts;
  p.language = language;
  p.vehicle = "Tesla Model 3";
  p.vin = "5YJ3E1EA7KF317000";
  p.alerts = std::move(alerts);
  return p;
}

TEST(ViewPageHTML, AlertRowsWithTheirValueUnitAndMilliseconds) {
  const TimePoint t = testing::reportFixtureTime();
  const std::string html = viewReportHTML(alertsPage(1, {{"Alerty / DTC", "BMS_a017 <x>", 1, "active CAN", t + milliseconds(250)},
                                                         {"Bateria HV", "Izolacja", 1, "", t + milliseconds(7)}}),
                                          t);
  // rfind from position 0 can match only at the start, so this is a prefix test; the other checks
  // accept their text anywhere.
  EXPECT_EQ(html.rfind("<!DOCTYPE html><html><head><meta charset=\"utf-8\"><title>Alerts / DTC</title><style>", 0), 0u);
  EXPECT_TRUE(has(html, "<img class=\"logo\" alt=\"\" src=\"data:image/png;base64,"));
  EXPECT_TRUE(has(html, reportLogoDataURL()));
  EXPECT_TRUE(has(html, "<div class=\"brand\">TARNWICK NETWORK</div><div class=\"title\">Alerts / DTC</div>"));
  EXPECT_TRUE(has(html, "<b>Vehicle:</b> Tesla Model 3<br><b>VIN:</b> 5YJ3E1EA7KF317000<br><b>Created:</b> "
                        "2026-08-14 10:15:30</div>"));
  EXPECT_TRUE(has(html, "<tr><th>Section</th><th>Alert / DTC</th><th>State</th><th>Time</th></tr>"));
  // The name is escaped, the value gets three decimals and the time three digits of milliseconds,
  // so 7 ms becomes .007 below. The section stays Polish on an English page: headings are
  // translated, row texts are printed as given.
  EXPECT_TRUE(has(html, "<tr><td>Alerty / DTC</td><td class=\"name\">BMS_a017 &lt;x&gt;</td><td class=\"value\">1.000 "
                        "active CAN</td><td class=\"time\">2026-08-14 10:15:30.250</td></tr>"));
  // With no unit the blank after the value stays.
  EXPECT_TRUE(has(html, "<td class=\"value\">1.000 </td><td class=\"time\">2026-08-14 10:15:30.007</td>"));
  EXPECT_TRUE(has(html, "</table><div class=\"footer\">Tarnwick Diagnostics v0.7.1 MULTI-BRAND</div></body></html>"));
}

// The filler cell spans the four columns of the alerts table, and its text follows the page's
// language, here Czech.
TEST(ViewPageHTML, NoAlertsGiveOneRowAcrossTheTable) {
  const std::string html = viewReportHTML(alertsPage(4, {}), testing::reportFixtureTime());
  EXPECT_TRUE(has(html, "<title>Výstrahy / DTC</title>"));
  EXPECT_TRUE(has(html, "<tbody><tr><td colspan=\"4\" class=\"empty\">V aktuálně přijatých datech nejsou aktivní "
                        "výstrahy.</td></tr></tbody>"));
}

// The kind is left at its default, which gives the VITALS page. Its times stop at whole seconds,
// unlike those of alerts.
TEST(ViewPageHTML, VitalsRowsAndAMissingSourceTime) {
  CurrentViewPage p;
  p.language = 2;
  p.vehicle = "AUTO";
  p.vin = "n/a";
  const TimePoint t = testing::reportFixtureTime();
  p.vitals = {{"SOC", "80.5 %", "BMS & UI", t}, {"VIN", "n/a", "", TimePoint{}}};
  const std::string html = viewReportHTML(p, t);
  EXPECT_TRUE(has(html, "<title>VITALS Basic</title>"));
  EXPECT_TRUE(has(html, "<b>Fahrzeug:</b> AUTO<br><b>VIN:</b> n/a<br><b>Erstellt:</b>"));
  EXPECT_TRUE(has(html, "<tr><th>Parameter</th><th>Wert</th><th>Beschreibung</th><th>Quellzeit</th></tr>"));
  EXPECT_TRUE(has(html, "<tr><td class=\"name\">SOC</td><td class=\"value\">80.5 %</td><td>BMS &amp; UI</td><td "
                        "class=\"time\">2026-08-14 10:15:30</td></tr>"));
  // A default TimePoint means that the source time is unknown and prints as a dash, not as a date.
  EXPECT_TRUE(has(html, "<td class=\"time\">—</td>"));
  // An empty VITALS list leaves the table body empty; only the alerts page has a filler row.
  p.vitals.clear();
  EXPECT_TRUE(has(viewReportHTML(p, t), "<th>Quellzeit</th></tr></thead><tbody></tbody></table>"));
  for (int language = 0; language < 5; ++language) EXPECT_EQ(viewPDFTitle(kViewVitals, language), "VITALS Basic");
  // A language number outside the known five falls back to the Polish title.
  EXPECT_EQ(viewPDFTitle(kViewAlerts, 7), "Alerty / DTC");
}

TEST(ViewPDFNames, VINOfTheRowsAndTheVehicleText) {
  // The row name is compared trimmed and without regard to case, but whole: "VIN number" does not
  // count. A row holding n/a or blanks is passed over, so in the second case the search goes on to
  // the next VIN row.
  const std::pair<std::vector<VitalItem>, std::string> vins[] = {
      {{}, "n/a"},
      {{{"VIN", " n/A ", "", {}}, {" vin ", "  5YJ3E1EA7KF317000 ", "", {}}}, "5YJ3E1EA7KF317000"},
      {{{"VIN", "   ", "", {}}, {"VIN number", "X", "", {}}}, "n/a"},
  };
  for (const auto& [rows, want] : vins) EXPECT_EQ(vinOfVitalItems(rows), want);

  // A vehicle text wins once trimmed, whatever the brand number. A blank one is replaced by the
  // brand's name, and a number outside the brand list gives an empty text.
  const std::tuple<std::string, int, std::string> vehicles[] = {
      {"  Tesla Model 3 \t", 2, "Tesla Model 3"}, {"", 1, "AUTO"}, {" ", 7, "KIA / HYUNDAI"},
      {"", -1, ""}, {"", 99, ""},
  };
  for (const auto& [name, brand, want] : vehicles) EXPECT_EQ(safeVehicleText(name, brand), want) << brand;

  const TimePoint t = testing::reportFixtureTime();
  // The slash of "n/a" is dropped, as it would otherwise split the file name into a folder and a
  // file. The path has no extension, because the HTML and the PDF share it.
  EXPECT_EQ(viewPDFBasePath("r", kViewVitals, "n/a", t), fs::path("r") / "TARNWICK_VITALS_na_20260814_101530");
  EXPECT_EQ(viewPDFBasePath("r", kViewAlerts, "5YJ3E1EA7KF317000", t),
            fs::path("r") / "TARNWICK_ALERTS_DTC_5YJ3E1EA7KF317000_20260814_101530");
}

using Box = testing::RecordedBox;

// The recording base supplies shell() and the lists the tests read: statuses, boxes and opened.
// These grow over the whole test, so a second command adds to them.
class ViewPDFCommand : public ::testing::Test, protected testing::RecordingReportShell {
 protected:
  // The report folder is named but not created here. Tests that expect a saved file create it
  // first, and AFailedWriteOpensNothing depends on its absence.
  CurrentViewSetup setup(bool browser) {
    CurrentViewSetup s;
    s.shell = shell();
    s.folder = folder;
    s.page = [](int kind) {
      CurrentViewPage p = alertsPage(1, {});
      p.kind = kind;
      p.vin = "n/a";
      return p;
    };
    s.clock = [] { return testing::reportFixtureTime(); };
    // An empty path stands for a machine without a browser.
    const fs::path found = browser ? testing::standInBrowserPath() : fs::path();
    s.findBrowser = [found] { return found; };
    s.printer.profileParent = dir.path();
    // Short waits keep the runs that yield no PDF brief.
    s.printer.pdfWait = milliseconds(100);
    s.printer.pdfPoll = milliseconds(5);
    return s;
  }

  // The order matters: folder is built from dir, and both file names from folder. The letter ł in
  // the folder name takes a non-ASCII path through the whole command.
  testing::TempDir dir{"viewpdf"};
  fs::path folder = dir.path() / pathFromUtf8("Battery Reports ł");
  std::string html = utf8FromPath(folder / "TARNWICK_VITALS_na_20260814_101530.html");
  std::string pdf = utf8FromPath(folder / "TARNWICK_VITALS_na_20260814_101530.pdf");
};

TEST_F(ViewPDFCommand, PrintedPageReplacesItsWorkingFile) {
  fs::create_directories(folder);
  testing::ScopedEnvironmentVariable mode("TWK_STANDIN_MODE", "print");
  generateCurrentViewPDF(kViewVitals, setup(true));
  EXPECT_EQ(statuses, (std::vector<std::string>{"Generating view PDF…", "View PDF saved: " + pdf}));
  ASSERT_EQ(boxes.size(), 1u);
  EXPECT_EQ(boxes[0].caption, "VITALS Basic");
  EXPECT_EQ(boxes[0].text, "PDF file saved:\r\n" + pdf);
  EXPECT_EQ(boxes[0].kind, 0x40u);
  EXPECT_EQ(opened, std::vector<std::string>{pdf});
  EXPECT_TRUE(fs::exists(pathFromUtf8(pdf)));
  // The HTML is only a working file here and goes once the PDF exists.
  EXPECT_FALSE(fs::exists(pathFromUtf8(html)));
}

// Two ways to end without a PDF: no browser found, then a browser that exits with status 3. In
// both the HTML is kept, named in the box and opened in place of the PDF.
TEST_F(ViewPDFCommand, WithoutAPDFTheHTMLPageStaysAndIsOpened) {
  fs::create_directories(folder);
  generateCurrentViewPDF(kViewVitals, setup(false));
  ASSERT_EQ(boxes.size(), 1u);
  EXPECT_EQ(boxes[0].text, "Edge/Chrome not found. HTML view saved: " + html);
  EXPECT_EQ(boxes[0].kind, 0x30u);
  // Without a browser no printing starts, so no progress status appears either.
  EXPECT_TRUE(statuses.empty());
  EXPECT_TRUE(fs::exists(pathFromUtf8(html)));

  testing::ScopedEnvironmentVariable mode("TWK_STANDIN_MODE", "fail");
  generateCurrentViewPDF(kViewVitals, setup(true));
  ASSERT_EQ(boxes.size(), 2u);
  const std::string start = "Could not create PDF. HTML saved: " + html + "\r\n\r\nexit status 3";
  // Only the start is compared; whatever follows the exit status is left open and printed if the
  // check fails.
  EXPECT_EQ(boxes[1].text.rfind(start, 0), 0u) << boxes[1].text;
  EXPECT_EQ(boxes[1].kind, 0x30u);
  EXPECT_EQ(opened, (std::vector<std::string>{html, html}));
  EXPECT_TRUE(fs::exists(pathFromUtf8(html)));
  EXPECT_FALSE(fs::exists(pathFromUtf8(pdf)));
}

// The HTML is written before anything is printed, so its failure ends the command with a single
// box. The size check makes sure that a reason follows the fixed words.
TEST_F(ViewPDFCommand, AFailedWriteOpensNothing) {
  generateCurrentViewPDF(kViewAlerts, setup(true));  // the folder does not exist
  ASSERT_EQ(boxes.size(), 1u);
  EXPECT_EQ(boxes[0].caption, "Alerts / DTC");
  EXPECT_EQ(boxes[0].kind, 0x10u);
  EXPECT_EQ(boxes[0].text.rfind("Cannot save PDF working file: ", 0), 0u);
  EXPECT_GT(boxes[0].text.size(), std::string("Cannot save PDF working file: ").size());
  EXPECT_TRUE(opened.empty());
}

// The page from the live records, filled by the real decoders from the simulated Model 3/Y.
TEST(ViewPDFLive, TheSimulatedModel3YVitalsAndAlerts) {
  // exchange() returns the former brand, which the last line puts back for the tests that follow.
  const int brand = workspaceBrand.exchange(2);
  const sim::Model3YTruth truth = testing::driveSimulatedModel3YRecords();
  const CurrentViewPage vitals = currentViewPage(kViewVitals);
  EXPECT_EQ(vitals.vin, truth.vin);
  EXPECT_EQ(viewPDFVIN(), truth.vin);
  EXPECT_FALSE(vitals.vehicle.empty());
  ASSERT_FALSE(vitals.vitals.empty());
  EXPECT_EQ(vitals.vitals[0].Name, "VIN");
  const CurrentViewPage alerts = currentViewPage(kViewAlerts);
  // A page carries the rows of its own kind only.
  EXPECT_TRUE(alerts.vitals.empty());
  ASSERT_FALSE(alerts.alerts.empty());
  // Alerts are ordered by section, then by name within a section.
  EXPECT_TRUE(std::is_sorted(alerts.alerts.begin(), alerts.alerts.end(), [](const DecodedValue& a, const DecodedValue& b) {
    return std::tie(a.Section, a.Name) < std::tie(b.Section, b.Name);
  }));
  workspaceBrand = brand;
}

// The rows of one list keep the list's language when the interface has
// changed since: the contactor state as well as every other row.
TEST(ViewPDFLive, EveryRowInTheListsLanguage) {
  const int brand = workspaceBrand.exchange(2);
  const int language = uiLanguage.load();
  (void)testing::driveSimulatedModel3YRecords();
  uiLanguage.store(2);
  // Both lists are asked for in German while the interface language moves from 2 to 3. A row that
  // looked at the interface instead of the argument would differ between them.
  const std::vector<VitalItem> german = currentVitalItems(2);
  uiLanguage.store(3);
  const std::vector<VitalItem> built = currentVitalItems(2);
  // Restored before the first ASSERT, which would leave the function early and let the changed
  // language and brand reach later tests.
  uiLanguage.store(language);
  workspaceBrand = brand;
  // Must hold before the loop, which uses one index for both lists.
  ASSERT_EQ(built.size(), german.size());
  bool sawContactor = false;
  for (std::size_t i = 0; i < built.size(); ++i) {
    EXPECT_EQ(built[i].Name, german[i].Name) << i;
    EXPECT_EQ(built[i].Description, german[i].Description) << built[i].Name;
    // The two lists are built one after the other, so this value may differ; its name and
    // description have been compared already.
    if (built[i].Name == "Local Time") continue;  // the build time
    EXPECT_EQ(built[i].Value, german[i].Value) << built[i].Name;
    if (built[i].Name == "Contactor State") {
      sawContactor = true;
      EXPECT_EQ(built[i].Value, teslaBMSContactorStateText(4, 2));  // the simulated car's contactors are closed
    }
  }
  // Without this, a list lacking the contactor row would pass the loop unnoticed.
  EXPECT_TRUE(sawContactor);
}

#ifndef _WIN32
// The Model 3/Y gives the most VITALS rows: printed, in every language, they
// stand on one A4 page, each name whole on its line, with its value,
// description and source time (the PDFs are kept in report_pdfs/).
TEST(ViewPDFLive, TheModel3YVitalsPrintOnOnePageInEveryLanguage) {
  // Ends the test as skipped, before the brand or the language is touched.
  if (!testing::canPrintAndReadPages()) GTEST_SKIP() << "needs Chromium and poppler";
  const int brand = workspaceBrand.exchange(2);
  testing::ScopedUILanguage language(0);
  (void)testing::driveSimulatedModel3YRecords();
  testing::TempDir dir("vitals_pdf");
  static constexpr const char* kCodes[] = {"pl", "en", "de", "ru", "cs"};
  for (int l = 0; l < 5; ++l) {
    SCOPED_TRACE(kCodes[l]);
    // Set before the page is built, because currentViewPage takes no language of its own.
    language.set(l);
    const CurrentViewPage page = currentViewPage(kViewVitals);
    // A shorter list could fit on one page anyway and would prove little.
    ASSERT_GE(page.vitals.size(), 60u);
    std::string why;
    const fs::path pdf = testing::printViewPage(page, dir.path(), &why);
    ASSERT_FALSE(pdf.empty()) << why;
    testing::keepPrintedPDF(pdf, std::string("vitals_model3y_") + kCodes[l] + ".pdf");
    // An empty result means that each row was found; otherwise the text shows in the failure
    // message.
    EXPECT_EQ(testing::missingVitalsRow(page, pdf), "");
  }
  // A short list keeps the full size: its longest names whole too.
  language.set(0);
  CurrentViewPage few = currentViewPage(kViewVitals);
  // Sorts the longest names to the front, so that the cut to 12 rows keeps the hardest ones.
  // Length is counted in bytes, where a Polish letter may take two.
  std::sort(few.vitals.begin(), few.vitals.end(),
            [](const VitalItem& a, const VitalItem& b) { return a.Name.size() > b.Name.size(); });
  few.vitals.resize(12);
  const fs::path pdf = testing::printViewPage(few, dir.path());
  ASSERT_FALSE(pdf.empty());
  testing::keepPrintedPDF(pdf, "vitals_model3y_short_pl.pdf");
  EXPECT_EQ(testing::missingVitalsRow(few, pdf), "");
  // The body tag of the short list carries no attribute.
  EXPECT_TRUE(testing::has(viewReportHTML(few, {}), "</head><body><div class=\"header\">"));
  workspaceBrand = brand;
}
#endif

}  // namespace
}  // namespace twk
