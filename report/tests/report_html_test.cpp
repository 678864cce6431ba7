/*
 * Renders battery snapshots to HTML and checks the text that comes out, from the escaping of a
 * single string through the choice of the state-of-health figure to whole documents. Most tests
 * take a fixture or a small hand-made snapshot, change the fields that matter, pass it to
 * batteryReportHTML and search the result for exact substrings or count them. A change of markup
 * or wording in the renderer therefore fails here even when the page looks the same. Every test
 * builds its own snapshots, so the order of the tests does not matter.
 */
#include "report/report_html.h"

#include <gtest/gtest.h>

#include "testsupport/text_checks.h"

#include <regex>

#include "report/html_text.h"
#include "report/report_logo.h"
#include "testsupport/report_fixtures.h"

namespace twk {
namespace {

using testing::count;

using testing::has;

// Gives a Tesla snapshot with energies in kWh and no direct SOH, so the result has to come from
// nominalFull / bol: 70 of 80 gives 87.5%. Callers set the direct value or another brand on top.
BatteryReportSnapshot energyReport(double bol, double nominalFull) {
  BatteryReportSnapshot s;
  s.Brand = "Tesla";
  s.Language = 1;
  s.BeginningOfLife = bol;
  s.HaveBeginningOfLife = true;
  s.NominalFull = nominalFull;
  s.HaveNominalFull = true;
  s.HaveEnergy = true;
  return s;
}

TEST(HtmlText, EscapesAndRepairsUTF8) {
  // Invalid UTF-8 becomes U+FFFD (EF BF BD) once per bad byte, not once per sequence: the
  // surrogate gives three, the overlong form two. After a broken lead byte the next character
  // survives, here the bracket. Control characters are replaced too, the tab included; C2 85 is
  // one well-formed character and gives one replacement.
  const std::pair<std::string, std::string> cases[] = {
      {"a&b<c>d\"e'f", "a&amp;b&lt;c&gt;d&#34;e&#39;f"},
      {"Łódź ✓", "Łódź ✓"},
      {std::string("x\xC3(y"), "x\xEF\xBF\xBD(y"},                // a broken two-byte sequence
      {std::string("\xED\xA0\x80"), "\xEF\xBF\xBD\xEF\xBF\xBD\xEF\xBF\xBD"},  // a surrogate
      {std::string("\xC0\xAF"), "\xEF\xBF\xBD\xEF\xBF\xBD"},      // overlong
      {std::string("a\x01\tb\x7F"), "a\xEF\xBF\xBD\xEF\xBF\xBD" "b\xEF\xBF\xBD"},
      {std::string("\xC2\x85"), "\xEF\xBF\xBD"},                    // a C1 control
  };
  for (const auto& [in, want] : cases) EXPECT_EQ(htmlEscape(in), want) << in;
}

TEST(ReportSOH, Cases) {
  struct Case {
    const char* what;
    BatteryReportSnapshot s;
    // The bar is a bare number for the width, with no percent sign, and falls to 0.0 when there is
    // no result; the source is then empty.
    std::string heading, big, degradation, bar, source;
    bool direct;
  };
  BatteryReportSnapshot direct;
  direct.Brand = "NISSAN";
  direct.HaveDirectSOH = true;
  direct.DirectSOH = 87.34;
  // A direct value of 120 is out of range, so the energies decide: 70 / 80 = 87.5%, degradation
  // 12.50%.
  BatteryReportSnapshot over = energyReport(80, 70);
  over.HaveDirectSOH = true;
  over.DirectSOH = 120;
  // 80 kWh left of 75 would be above 100%, which gives no result. The brand then picks the word
  // shown: TEST REQUIRED for Tesla, n/a for Renault.
  BatteryReportSnapshot renault = energyReport(75, 80);
  renault.Brand = "Renault";
  BatteryReportSnapshot tiny = energyReport(60, 1.0);
  // The BOL limits are inclusive: 20 and 150 count, 19.99 and 150.01 do not. Degradation comes
  // from the unrounded value: 100 - 87.34 = 12.66, where the displayed 87.3 would give 12.70.
  const Case cases[] = {
      {"direct", direct, "SOH", "87.3%", "12.66%", "87.3", "BMS / verified decoder profile", true},
      {"direct above 100 uses the BOL", over, "ENERGY SOH*", "87.5%", "12.50%", "87.5",
       "Tarnwick Diagnostics: Nominal Full / BOL", false},
      {"nominal full above BOL, Tesla", energyReport(75, 80), "ENERGY SOH*", "TEST REQUIRED", "n/a", "0.0", "", false},
      {"nominal full above BOL, Renault", renault, "ENERGY SOH*", "n/a", "n/a", "0.0", "", false},
      {"BOL 19.99", energyReport(19.99, 15), "ENERGY SOH*", "TEST REQUIRED", "n/a", "0.0", "", false},
      {"BOL 150.01", energyReport(150.01, 100), "ENERGY SOH*", "TEST REQUIRED", "n/a", "0.0", "", false},
      {"BOL 20", energyReport(20, 15), "ENERGY SOH*", "75.0%", "25.00%", "75.0",
       "Tarnwick Diagnostics: Nominal Full / BOL", false},
      {"BOL 150", energyReport(150, 150), "ENERGY SOH*", "100.0%", "0.00%", "100.0",
       "Tarnwick Diagnostics: Nominal Full / BOL", false},
      {"nominal full 1.0", tiny, "ENERGY SOH*", "TEST REQUIRED", "n/a", "0.0", "", false},
  };
  for (const auto& c : cases) {
    const ReportSOH r = reportSOH(c.s);
    EXPECT_EQ(r.heading, c.heading) << c.what;
    EXPECT_EQ(r.bigNumber, c.big) << c.what;
    EXPECT_EQ(r.degradation, c.degradation) << c.what;
    EXPECT_EQ(r.barWidth, c.bar) << c.what;
    EXPECT_EQ(r.source, c.source) << c.what;
    EXPECT_EQ(r.direct, c.direct) << c.what;
  }
}

TEST(ReportHTML, TextsFollowTheSOHCaseUsed) {
  // The snapshot has a direct SOH that is not used. The explaining texts must follow the figure
  // really shown, not the HaveDirectSOH flag.
  BatteryReportSnapshot over = energyReport(80, 70);
  over.HaveDirectSOH = true;
  over.DirectSOH = 120;
  const std::string html = batteryReportHTML(over);
  EXPECT_TRUE(has(html, "Energy retention vs. BOL"));
  EXPECT_FALSE(has(html, "Battery state of health reported by the vehicle"));
  EXPECT_TRUE(has(html, "* ENERGY SOH is a calculated value"));
  EXPECT_TRUE(has(html, "BMS READOUT - value reported by the vehicle."));
  EXPECT_TRUE(has(html, "<span class=\"v\">120.00 %</span>"));  // the BMS row still shows the vehicle's value

  const std::string nissan = batteryReportHTML(testing::nissanLeafReport());
  EXPECT_TRUE(has(nissan, "Stan zdrowia baterii raportowany przez pojazd"));
  EXPECT_TRUE(has(nissan, "Algorytm energetyczny Tesli nie został zastosowany."));
  EXPECT_TRUE(has(nissan, "Wartości producenta są pokazywane wyłącznie"));

  const std::string noReference = batteryReportHTML(energyReport(75, 80));
  EXPECT_TRUE(has(noReference, "No reliable BOL and no safe reference value could be derived."));

  // 55 of 60.5 is a usable ratio; an estimated BOL must keep the footnote about the calculated
  // value.
  BatteryReportSnapshot estimated = energyReport(60.5, 55);
  estimated.BeginningOfLifeEstimated = true;
  EXPECT_TRUE(has(batteryReportHTML(estimated), "* ENERGY SOH is a calculated value"));
}

TEST(ReportHTML, PagesAndFooters) {
  struct Case {
    std::size_t values;
    int pages;
  };
  // Four fixed pages plus one for every 18 manufacturer values begun: 18 values need one more
  // page, 19 need two, 37 need three.
  const Case cases[] = {{0, 4}, {18, 5}, {19, 6}, {37, 7}};
  for (const auto& c : cases) {
    BatteryReportSnapshot s = testing::teslaModel3YReport();
    for (std::size_t i = 0; i < c.values; ++i) s.ManufacturerValues.push_back({"P" + std::to_string(i), 1.0, "V", ""});
    const std::string html = batteryReportHTML(s);
    // The total is computed apart from the rendering and printed in each footer, so it has to
    // equal the number of page sections.
    EXPECT_EQ(reportPageTotal(s), c.pages);
    EXPECT_EQ(count(html, "<section class=\"page\">"), c.pages);
    for (int p = 1; p <= c.pages; ++p) {
      EXPECT_TRUE(has(html, "Page <b>" + std::to_string(p) + " / " + std::to_string(c.pages) + "</b>")) << p;
    }
    // One row per value shows that none is lost or repeated where a page ends.
    EXPECT_EQ(count(html, "<tr><td class=\"p\">"), static_cast<int>(c.values));
  }
  for (const auto& fixture : testing::reportFixtures()) {
    EXPECT_EQ(reportPageTotal(fixture.snapshot), fixture.pages) << fixture.name;
  }
}

TEST(ReportHTML, DocumentFrame) {
  const std::string html = batteryReportHTML(testing::teslaModel3YReport());
  // rfind with position 0 tests only the start of the string, so nothing may precede the doctype.
  EXPECT_EQ(html.rfind("<!DOCTYPE html>\n<html lang=\"en\">", 0), 0u);
  EXPECT_TRUE(has(html, "<meta http-equiv=\"Content-Security-Policy\" content=\"default-src 'none'; style-src "
                        "'unsafe-inline'; img-src data:\">"));
  EXPECT_TRUE(has(html, "<title>TARNWICK - HV Battery Report</title>"));
  // One logo per page, embedded as data because the policy above permits no other image source.
  EXPECT_EQ(count(html, "<img class=\"logo\" alt=\"\" src=\"data:image/png;base64,"), 4);
  EXPECT_TRUE(has(html, "TWK-BR-5YJ3E1EA7KF317000-20260814-101530"));
  EXPECT_TRUE(has(html, "2026-08-14 10:15:30"));
  EXPECT_FALSE(has(html, "<script"));
  EXPECT_FALSE(has(html, "http:"));
  EXPECT_FALSE(has(html, "https:"));
}

TEST(ReportLogo, IsA256SquarePNG) {
  const std::string& png = reportLogoPNG();
  // The signature (8 bytes) and the IHDR chunk (25) take 33 bytes. The check is an ASSERT because
  // the reads below index into them.
  ASSERT_GT(png.size(), 33u);
  EXPECT_EQ(png.substr(0, 8), std::string("\x89PNG\r\n\x1A\n", 8));
  EXPECT_EQ(png.substr(12, 4), "IHDR");
  // PNG numbers are big-endian. The cast to uint8_t comes first because char may be signed, and a
  // byte from 0x80 up would otherwise spread its sign over the upper bits.
  const auto be32 = [&](std::size_t at) {
    return (uint32_t(uint8_t(png[at])) << 24) | (uint32_t(uint8_t(png[at + 1])) << 16) |
           (uint32_t(uint8_t(png[at + 2])) << 8) | uint32_t(uint8_t(png[at + 3]));
  };
  EXPECT_EQ(be32(16), 256u);
  EXPECT_EQ(be32(20), 256u);
  EXPECT_EQ(png[24], 8);  // 8 bits per channel
  EXPECT_EQ(png[25], 6);  // RGBA
  // The closing chunk is 12 bytes: length, type, checksum. Its type therefore starts 8 bytes from
  // the end, and finding it there shows the image is not cut short.
  EXPECT_EQ(png.substr(png.size() - 8, 4), "IEND");
}

TEST(ReportHTML, HostileTextsAreEscaped) {
  BatteryReportSnapshot s = testing::nissanLeafReport();
  s.VIN = "<script>alert(1)</script>";
  s.Vehicle = "Leaf\" onload=\"x";
  // Neither byte may reach the page: the control character and the invalid FF each turn into one
  // U+FFFD.
  s.Interface = std::string("VCI \x01\xFF");
  s.HVStatus = "<b>READY</b>";
  s.DataSource = "a & b";
  s.ActiveAlerts = {"<img src=x onerror=y>", "DTC & 'quote'"};
  s.ManufacturerValues = {{"<name>", 1.5, "<u>", "<src>"}};
  const std::string html = batteryReportHTML(s);
  EXPECT_FALSE(has(html, "<script>"));
  EXPECT_FALSE(has(html, "<img src=x"));
  // The report uses b tags of its own, so the search includes the hostile text behind the tag.
  EXPECT_FALSE(has(html, "<b>READY"));
  EXPECT_FALSE(has(html, "<name>"));
  EXPECT_TRUE(has(html, "&lt;script&gt;alert(1)&lt;/script&gt;"));
  EXPECT_TRUE(has(html, "Leaf&#34; onload=&#34;x"));
  EXPECT_TRUE(has(html, "VCI \xEF\xBF\xBD\xEF\xBF\xBD"));
  EXPECT_TRUE(has(html, "• &lt;img src=x onerror=y&gt;"));
  EXPECT_TRUE(has(html, "DTC &amp; &#39;quote&#39;"));
  EXPECT_TRUE(has(html, "1.50 &lt;u&gt;"));
  EXPECT_TRUE(has(html, "a &amp; b"));
  // The ID keeps only the safe characters of the VIN.
  EXPECT_TRUE(has(html, "TWK-BR-scriptalert1script-"));
}

TEST(ReportHTML, CzechReport) {
  const std::string html = batteryReportHTML(testing::renaultZoeCzechReport());
  EXPECT_EQ(html.rfind("<!DOCTYPE html>\n<html lang=\"cs\">", 0), 0u);
  EXPECT_TRUE(has(html, "REPORT HV BATERIE"));
  EXPECT_TRUE(has(html, "Značka / model"));
  EXPECT_TRUE(has(html, "SOH source"));  // no Czech entry
  EXPECT_TRUE(has(html, "DISCLAIMER AND LIMITATIONS"));
  EXPECT_TRUE(has(html, "Strana <b>5 / 5</b>"));
  EXPECT_TRUE(has(html, "TARNWICK Diagnostics | Diagnostický report HV baterie"));
}

TEST(ReportHTML, GroupDiagram) {
  BatteryReportSnapshot s = testing::teslaModel3YReport(96);
  std::string html = batteryReportHTML(s);
  EXPECT_EQ(count(html, "<div class=\"tile\">"), 96);
  EXPECT_EQ(count(html, "tile missing"), 0);
  EXPECT_TRUE(has(html, "<div class=\"g\">G001</div>"));
  EXPECT_TRUE(has(html, "<div class=\"g\">G096</div>"));
  EXPECT_TRUE(has(html, "96/96"));

  // GroupCount decides how many tiles are drawn, not the number of voltages: two voltages and a
  // count of 3 still give three tiles.
  s.GroupCount = 3;
  s.GroupVoltages = {3.9, 5.2};
  html = batteryReportHTML(s);
  EXPECT_EQ(count(html, "<div class=\"tile\">"), 1);
  EXPECT_EQ(count(html, "<div class=\"tile missing\">"), 2);  // 5.2 V in a Tesla report, and G003

  s.Brand = "Renault";
  // The voltage limit depends on the brand: 5.2 V counts for Renault, so only G003 is missing now.
  EXPECT_EQ(count(batteryReportHTML(s), "<div class=\"tile\">"), 2);

  s.GroupCount = 96;
  // Zero volts means no reading. The four summary figures must say n/a instead of being calculated
  // from zeros.
  s.GroupVoltages.assign(96, 0);
  s.ValidGroupCount = 0;
  html = batteryReportHTML(s);
  EXPECT_TRUE(has(html, "0/96"));
  EXPECT_EQ(count(html, "<span class=\"bv\">n/a</span>"), 4);

  s.GroupCount = 0;
  s.GroupVoltages.clear();
  EXPECT_TRUE(has(batteryReportHTML(s), "No decoded group voltages."));
}

TEST(ReportHTML, SourceNote) {
  BatteryReportSnapshot s = testing::teslaModel3YReport();
  EXPECT_TRUE(has(batteryReportHTML(s), "The report does not send vehicle data to external services. Report ID: "
                                        "<span class=\"mono\">TWK-BR-"));
  // The note must not promise that data stays local once a copy is mailed, so the option replaces
  // that sentence.
  const std::string mailed = batteryReportHTML(s, {.mailedCopy = true});
  EXPECT_FALSE(has(mailed, "does not send vehicle data"));
  EXPECT_TRUE(has(mailed, "A copy of the PDF report is e-mailed to the configured report recipient."));
  // The data source alters the note as well: with this one it has to mention the upload, even when
  // a copy is mailed.
  s.DataSource = "Tarnwick Vodavarad Wi-Fi OBD";
  EXPECT_TRUE(has(batteryReportHTML(s, {.mailedCopy = true}), "uploaded to the TARNWICK server"));
}

TEST(ReportHTML, ManufacturerRows) {
  BatteryReportSnapshot s = testing::nissanLeafReport();
  // Values are shown with two decimals. A blank unit leaves no trailing space after the number,
  // and an empty source becomes n/a.
  s.ManufacturerValues = {{"Capacity", 3.912, "V", "LBC"}, {"Counter", 7, " ", ""}};
  const std::string html = batteryReportHTML(s);
  EXPECT_TRUE(has(html, "<td class=\"v\">3.91 V</td><td class=\"s\">LBC</td>"));
  EXPECT_TRUE(has(html, "<td class=\"v\">7.00</td><td class=\"s\">n/a</td>"));
}

TEST(ReportHTML, EmptyVIN) {
  BatteryReportSnapshot s = testing::teslaModel3YReport();
  // The ID needs some text in place of the VIN, while the VIN row itself shows n/a.
  s.VIN = "";
  const std::string html = batteryReportHTML(s);
  EXPECT_TRUE(has(html, "TWK-BR-UNKNOWN_VIN-"));
  EXPECT_TRUE(has(html, "<span class=\"k\">VIN</span><span>n/a</span>"));
}

}  // namespace
}  // namespace twk
