// The benchmark program's entry: runs every benchmark and prints each figure a
// benchmark reports as one line "<name> <value> <unit>". It fails (exit 1),
// naming what is missing, when a benchmark failed or a promised figure was
// not produced.
#include <benchmark/benchmark.h>

#include <cmath>
#include <cstdio>
#include <set>
#include <string>

#include "testsupport/bench_figure.h"

namespace {

class FigureReporter : public benchmark::BenchmarkReporter {
 public:
  bool ReportContext(const Context&) override { return true; }
  void ReportRuns(const std::vector<Run>& runs) override {
    for (const Run& run : runs) {
      if (run.error_occurred) {
        std::fprintf(stderr, "%s failed: %s\n", run.benchmark_name().c_str(), run.error_message.c_str());
        ++failedRuns;
        continue;
      }
      for (const auto& [key, counter] : run.counters) {
        std::string name, unit;
        if (!twk::bench::parseFigureKey(key, name, unit)) continue;
        const double value = static_cast<double>(counter);
        if (!std::isfinite(value)) continue;
        std::printf("%s %.6g %s\n", name.c_str(), value, unit.c_str());
        produced.insert(name);
      }
    }
    std::fflush(stdout);
  }

  int failedRuns = 0;
  std::set<std::string> produced;
};

}  // namespace

int main(int argc, char** argv) {
  benchmark::Initialize(&argc, argv);
  if (benchmark::ReportUnrecognizedArguments(argc, argv)) return 2;
  FigureReporter reporter;
  benchmark::RunSpecifiedBenchmarks(&reporter);
  benchmark::Shutdown();
  int missing = 0;
  for (const auto& [name, unit] : twk::bench::promisedFigures()) {
    if (reporter.produced.count(name)) continue;
    std::fprintf(stderr, "missing figure: %s (%s)\n", name.c_str(), unit.c_str());
    ++missing;
  }
  if (missing || reporter.failedRuns) {
    std::fprintf(stderr, "%d figure(s) missing, %d benchmark run(s) failed\n", missing, reporter.failedRuns);
    return 1;
  }
  return 0;
}
