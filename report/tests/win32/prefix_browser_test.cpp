// The browser the report printer finds on this machine prints a real report:
// in the Windows tests' wine prefix that is the bridge to the host's Chromium,
// installed where the printer looks for Chrome (scripts/wine-env.sh).
#include <gtest/gtest.h>

#include <system_error>

#include "common/file_write.h"
#include "common/path_text.h"
#include "report/report_html.h"
#include "report/report_printer.h"
#include "testsupport/report_fixtures.h"
#include "testsupport/temp_dir.h"
#include "testsupport/text_checks.h"

namespace twk {
namespace {

namespace fs = std::filesystem;

TEST(PrefixBrowser, PrintsTheModel3YReportToFourA4Pages) {
  const fs::path browser = findReportBrowser();
  ASSERT_FALSE(browser.empty()) << "no browser found: scripts/wine-env.sh installs the bridge to the host's Chromium";
  testing::TempDir dir("prefixbrowser");
  // A folder and names with blanks and Polish letters, as a user's are.
  const fs::path folder = dir.path() / pathFromUtf8("Raporty baterii Łódź");
  fs::create_directories(folder);
  const fs::path html = folder / pathFromUtf8("Raport ż.html");
  const fs::path pdf = folder / pathFromUtf8("Raport ż.pdf");
  ASSERT_FALSE(writeFileAtomic(html, batteryReportHTML(testing::teslaModel3YReport())));
  ReportPrinterOptions options;
  options.profileParent = dir.path();
  const Error err = printBatteryReportHTML(browser, html, pdf, 1, options);
  ASSERT_FALSE(err) << err.text() << "\n" << readWholeFile(reportPrintLogPath(pdf)).value;
  const std::string bytes = readWholeFile(pdf).value;
  EXPECT_EQ(bytes.rfind("%PDF-", 0), 0u);
  // 210 x 297 mm are 595 x 842 points.
  EXPECT_EQ(testing::count(bytes, "/MediaBox [0 0 594.95996 841.91998]"), 4);
  EXPECT_FALSE(fs::exists(reportPrintLogPath(pdf)));
  std::error_code ec;
  for (const auto& e : fs::directory_iterator(dir.path(), ec)) {
    EXPECT_NE(utf8FromPath(e.path().filename()).rfind(std::string(kReportProfilePrefix), 0), 0u) << e.path();
  }
}

}  // namespace
}  // namespace twk
