// The battery report's costs: building the HTML of a large pack, and what the
// printer adds over one bare browser run on the same file.
#include <benchmark/benchmark.h>
#include <unistd.h>

#include <chrono>
#include <filesystem>

#include "common/file_write.h"
#include "common/path_text.h"
#include "platform/child_process.h"
#include "platform/temp_folder.h"
#include "report/report_html.h"
#include "report/report_printer.h"
#include "testsupport/bench_figure.h"
#include "testsupport/report_fixtures.h"
#include "testsupport/temp_dir.h"

namespace twk {
namespace {

namespace fs = std::filesystem;
using Clock = std::chrono::steady_clock;

double millisSince(Clock::time_point start) {
  return std::chrono::duration<double, std::milli>(Clock::now() - start).count();
}

void BM_ReportHTML(benchmark::State& state) {
  const BatteryReportSnapshot s = testing::teslaModel3YReport(108);
  batteryReportHTML(s);  // the logo is made once, on first use
  double total = 0;
  int64_t runs = 0;
  for (auto _ : state) {
    const auto start = Clock::now();
    benchmark::DoNotOptimize(batteryReportHTML(s));
    total += millisSince(start);
    ++runs;
  }
  state.counters[bench::figureKey("report_html_ms", "ms")] = total / static_cast<double>(runs);
}
BENCHMARK(BM_ReportHTML);

const fs::path kChromium = "/usr/bin/chromium";

std::vector<std::string> nativeSwitches() {
  std::vector<std::string> s;
  if (geteuid() == 0) s.push_back("--no-sandbox");
  s.push_back("--disable-component-update");
  s.push_back("--disable-sync");
  return s;
}

// The printer's whole run against one browser run with the same switches.
void BM_ReportPDFOverhead(benchmark::State& state) {
  if (!fs::exists(kChromium)) {
    state.SkipWithError("no Chromium at /usr/bin/chromium");
    return;
  }
  testing::TempDir dir("bench_pdf");
  const fs::path html = dir.path() / "report.html";
  writeFileAtomic(html, batteryReportHTML(testing::teslaModel3YReport(108)));
  ReportPrinterOptions options;
  options.extraSwitches = nativeSwitches();
  double printer = 0, bare = 0;
  for (auto _ : state) {
    const fs::path barePDF = dir.path() / "bare.pdf";
    auto [profile, err] = platform::createThrowAwayFolder("bench_browser_", dir.path());
    platform::ChildRun run;
    run.program = kChromium;
    run.arguments = {"--headless=new", "--user-data-dir=" + utf8FromPath(profile)};
    run.arguments.insert(run.arguments.end(), options.extraSwitches.begin(), options.extraSwitches.end());
    for (const char* s : {"--disable-gpu", "--disable-extensions", "--disable-background-networking", "--no-first-run",
                          "--run-all-compositor-stages-before-draw", "--virtual-time-budget=5000",
                          "--no-pdf-header-footer", "--print-to-pdf-no-header"}) {
      run.arguments.push_back(s);
    }
    run.arguments.push_back("--print-to-pdf=" + utf8FromPath(barePDF));
    run.arguments.push_back(reportFileURL(html));
    auto start = Clock::now();
    platform::runChildProcess(run);
    bare += millisSince(start);
    platform::removeTreeNoFollow(profile);

    start = Clock::now();
    if (Error e = printBatteryReportHTML(kChromium, html, dir.path() / "printed.pdf", 1, options)) {
      state.SkipWithError(e.text().c_str());
      return;
    }
    printer += millisSince(start);
  }
  state.counters[bench::figureKey("report_pdf_overhead", "ratio")] = printer / bare;
}
BENCHMARK(BM_ReportPDFOverhead)->Iterations(3);

}  // namespace
}  // namespace twk
