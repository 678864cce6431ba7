// The cost of one stage write, the two ways the stage file can be written: a
// file created (or truncated) anew, written and closed for every stage, and the
// file held open and rewritten in place. A run writes a stage twice per frame.
#include <benchmark/benchmark.h>

#include <fstream>

#include "online/technical_log.h"
#include "testsupport/bench_figure.h"
#include "testsupport/temp_dir.h"

namespace twk {
namespace {

constexpr const char* kStages[] = {"TRANSPORT_READ", "DECODE_RX_0x132"};

void reportMicrosPerWrite(benchmark::State& state, const std::string& key) {
  // Seconds per write (an inverted rate), scaled to microseconds.
  state.counters[key] =
      benchmark::Counter(static_cast<double>(state.iterations()) / 1e6,
                         benchmark::Counter::kIsRate | benchmark::Counter::kInvert);
}

void stage_write_create_anew(benchmark::State& state) {
  const std::string key = bench::promiseFigure("stage_write_us_create_anew", "us");
  testing::TempDir tmp("bench_stage_anew");
  const auto file = tmp.path() / "last_stage.txt";
  const TimePoint t = now();
  std::size_t i = 0;
  for (auto _ : state) {
    const std::string line = onlineStageLine(kStages[i++ & 1], t);
    std::ofstream out(file, std::ios::binary | std::ios::trunc);
    out.write(line.data(), static_cast<std::streamsize>(line.size()));
  }
  reportMicrosPerWrite(state, key);
}
BENCHMARK(stage_write_create_anew);

void stage_write_in_place(benchmark::State& state) {
  const std::string key = bench::promiseFigure("stage_write_us_in_place", "us");
  testing::TempDir tmp("bench_stage_in_place");
  OnlineStageFile stages(tmp.path());
  const TimePoint t = now();
  std::size_t i = 0;
  for (auto _ : state) stages.write(kStages[i++ & 1], t);
  reportMicrosPerWrite(state, key);
}
BENCHMARK(stage_write_in_place);

}  // namespace
}  // namespace twk
