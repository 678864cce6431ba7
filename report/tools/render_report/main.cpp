// Writes the battery report of each fixture as HTML into a folder and, with a
// browser given, prints each to PDF the way the program does:
//   twk_render_report <folder> [<browser>]
#include <unistd.h>

#include <cstdio>
#include <filesystem>

#include "common/file_write.h"
#include "common/path_text.h"
#include "report/report_html.h"
#include "report/report_printer.h"
#include "testsupport/report_fixtures.h"

int main(int argc, char** argv) {
  namespace fs = std::filesystem;
  if (argc < 2) {
    std::fprintf(stderr, "usage: %s <folder> [<browser>]\n", argv[0]);
    return 2;
  }
  const fs::path folder = argv[1];
  std::error_code ec;
  fs::create_directories(folder, ec);
  twk::ReportPrinterOptions options;
  // Root may run Chromium only without its sandbox; the rest keeps it off the network.
  if (geteuid() == 0) options.extraSwitches.push_back("--no-sandbox");
  options.extraSwitches.push_back("--disable-component-update");
  options.extraSwitches.push_back("--disable-sync");
  int failures = 0;
  for (const auto& fixture : twk::testing::reportFixtures()) {
    const fs::path html = fs::absolute(folder / (fixture.name + ".html"));
    if (twk::Error err = twk::writeFileAtomic(html, twk::batteryReportHTML(fixture.snapshot))) {
      std::fprintf(stderr, "%s\n", err.text().c_str());
      ++failures;
      continue;
    }
    std::printf("%s (%d pages)\n", twk::utf8FromPath(html).c_str(), fixture.pages);
    if (argc < 3) continue;
    const fs::path pdf = fs::absolute(folder / (fixture.name + ".pdf"));
    if (twk::Error err = twk::printBatteryReportHTML(argv[2], html, pdf, fixture.snapshot.Language, options)) {
      std::fprintf(stderr, "%s: %s\n", fixture.name.c_str(), err.text().c_str());
      ++failures;
      continue;
    }
    std::printf("%s\n", twk::utf8FromPath(pdf).c_str());
  }
  return failures == 0 ? 0 : 1;
}
