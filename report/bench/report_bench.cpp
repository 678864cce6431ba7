// The battery report's costs: building the HTML of a large pack, and what the
// printer adds over its bare browser run. Most of that is the printer's
// completion rule (the same PDF size at three polls 250 ms apart, so two poll
// periods after the browser exits); the figures give the ratio, the whole
// overhead in milliseconds and what remains of it beside that rule.
#include <benchmark/benchmark.h>
#include <unistd.h>

#include <chrono>
#include <filesystem>
#include <fstream>

#include "common/file_write.h"
#include "common/path_text.h"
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
  const std::string key = bench::promiseFigure("report_html_ms", "ms");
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
  state.counters[key] = total / static_cast<double>(runs);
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

// A stand-in for the browser that runs Chromium and notes how long that run
// took (bash's own clock, no extra process): the bare browser run is the very
// run the printer made, so the overhead holds only the printer's own work and
// not the spread between two browser runs, which on a busy machine is larger.
Result<fs::path> timedBrowser(const fs::path& folder) {
  const fs::path script = folder / "timed_browser.sh";
  Error written = writeFileAtomic(script, "#!/bin/bash\nstart=$EPOCHREALTIME\n" + utf8FromPath(kChromium) +
                              " \"$@\"\nstatus=$?\necho \"$start $EPOCHREALTIME\" >> \"" +
                              utf8FromPath(folder / "browser_runs.txt") + "\"\nexit $status\n");
  if (written) return {{}, written};
  std::error_code ec;
  fs::permissions(script, fs::perms::owner_all, ec);
  if (ec) return {{}, Error(ec.message())};
  return {script, {}};
}

// Milliseconds of the browser runs noted since the file was last emptied.
double browserRunMillis(const fs::path& folder) {
  std::ifstream in(folder / "browser_runs.txt");
  double total = 0, start = 0, end = 0;
  while (in >> start >> end) total += (end - start) * 1000;
  return total;
}

// The printer's whole run against the browser run inside it.
void BM_ReportPDFOverhead(benchmark::State& state) {
  const std::string ratioKey = bench::promiseFigure("report_pdf_overhead", "ratio");
  const std::string overheadKey = bench::promiseFigure("report_pdf_overhead_ms", "ms");
  const std::string restKey = bench::promiseFigure("report_pdf_overhead_beside_wait_ms", "ms");
  if (!fs::exists(kChromium) || !fs::exists("/bin/bash")) {
    state.SkipWithError("no Chromium at /usr/bin/chromium (or no /bin/bash)");
    return;
  }
  testing::TempDir dir("bench_pdf");
  const fs::path html = dir.path() / "report.html";
  auto [browser, err] = timedBrowser(dir.path());
  if (!err) err = writeFileAtomic(html, batteryReportHTML(testing::teslaModel3YReport(108)));
  if (err) {
    state.SkipWithError(err.text().c_str());
    return;
  }
  ReportPrinterOptions options;
  options.extraSwitches = nativeSwitches();
  double printer = 0, bare = 0;
  int64_t runs = 0;
  for (auto _ : state) {
    std::error_code ignored;
    fs::remove(dir.path() / "browser_runs.txt", ignored);
    const auto start = Clock::now();
    if (Error e = printBatteryReportHTML(browser, html, dir.path() / "printed.pdf", 1, options)) {
      state.SkipWithError(e.text().c_str());
      return;
    }
    printer += millisSince(start);
    bare += browserRunMillis(dir.path());
    ++runs;
  }
  const double overhead = (printer - bare) / static_cast<double>(runs);
  // The completion rule: the same size at three polls, two poll periods at least.
  const double ruleWait = 2.0 * std::chrono::duration<double, std::milli>(options.pdfPoll).count();
  state.counters[ratioKey] = printer / bare;
  state.counters[overheadKey] = overhead;
  state.counters[restKey] = overhead - ruleWait;
}
BENCHMARK(BM_ReportPDFOverhead)->Iterations(3);

}  // namespace
}  // namespace twk
