// The benchmark program's entry: runs every benchmark and prints each figure a
// benchmark reports as one line "<name> <value> <unit>".
#include <benchmark/benchmark.h>

#include <cstdio>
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
        continue;
      }
      for (const auto& [key, counter] : run.counters) {
        std::string name, unit;
        if (!twk::bench::parseFigureKey(key, name, unit)) continue;
        std::printf("%s %.6g %s\n", name.c_str(), static_cast<double>(counter), unit.c_str());
      }
    }
    std::fflush(stdout);
  }
};

}  // namespace

int main(int argc, char** argv) {
  benchmark::Initialize(&argc, argv);
  FigureReporter reporter;
  benchmark::RunSpecifiedBenchmarks(&reporter);
  benchmark::Shutdown();
  return 0;
}
