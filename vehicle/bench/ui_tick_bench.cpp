// What one 200 ms window tick costs the processor while a Model 3/Y sends at
// its full rate: the drain through every decoder, the rows of the CAN frame
// page for every frame, and the live list's row model worked out anew (the
// program redraws it at most every 500 ms; here on every tick). The reader's
// queueing is not counted: it runs on its own task. The figure is the tick's
// CPU time as a share of the tick period; a workshop PC sits connected for
// hours, so it must stay small.
#include <benchmark/benchmark.h>

#include <time.h>

#include <chrono>
#include <mutex>
#include <string>
#include <vector>

#include "app/main_window.h"
#include "services/workspace.h"
#include "link/decoded_list_rows.h"
#include "link/frame_text.h"
#include "link/frames_mutex.h"
#include "link/signal_map.h"
#include "sim/tesla/model3y_vehicle.h"
#include "testsupport/bench/process_state.h"
#include "testsupport/bench_figure.h"
#include "vehicle/frame_queue.h"

namespace twk {
namespace {

constexpr auto kTick = std::chrono::milliseconds(kMainTimerMilliseconds);
constexpr auto kTraffic = std::chrono::seconds(10);

std::chrono::nanoseconds threadCPUTime() {
  timespec t{};
  clock_gettime(CLOCK_THREAD_CPUTIME_ID, &t);
  return std::chrono::seconds(t.tv_sec) + std::chrono::nanoseconds(t.tv_nsec);
}

void ui_tick(benchmark::State& state) {
  const std::string key = bench::promiseFigure("ui_tick_cpu", "%");
  bench::RestoredProcessState restored;
  sim::Model3YVehicle car(sim::sampleModel3Y(96));
  std::vector<std::vector<CANFrame>> ticks;
  for (auto t = kTick; t <= kTraffic; t += kTick) {
    ticks.emplace_back();
    car.poll(t, ticks.back());
  }
  workspaceBrand = 2;  // the Tesla workspace: the drain runs every decoder
  auto [definitions, err] = parseSignalMap(signalMapSampleText());
  if (err) {
    state.SkipWithError(err.text().c_str());
    return;
  }
  {
    CompiledSignalList signals(compileSignalMap(definitions));
    std::lock_guard lock(framesMu);
    compiledSignals = std::move(signals);
  }
  clearFrames();

  LiveListCache cache;
  std::size_t rowBytes = 0;
  int64_t tickCount = 0;
  std::chrono::nanoseconds cpu{0};
  Clock::duration shift{};
  for (auto _ : state) {
    for (const auto& tick : ticks) {
      for (CANFrame f : tick) {
        f.Time += shift;
        enqueueFrame(f);
      }
      const auto start = threadCPUTime();
      drainPendingFrames();
      for (const CANFrame& f : tick) rowBytes += formatFrame(f).size();  // the CAN page's rows of the batch
      std::vector<DecodedValue> values = snapshotDecodedValues();
      sortDecodedValues(values);
      rowBytes += updateLiveList(cache, values, 0).rows.size();
      cpu += threadCPUTime() - start;
      ++tickCount;
    }
    shift += kTraffic;
  }
  benchmark::DoNotOptimize(rowBytes);
  if (cache.keyOrder.size() < 100) {
    state.SkipWithError("the simulated car's frames did not decode");
    return;
  }
  const double share = static_cast<double>(cpu.count()) / static_cast<double>(tickCount) /
                       static_cast<double>(std::chrono::nanoseconds(kTick).count());
  state.counters[key] = benchmark::Counter(share * 100.0);
}

BENCHMARK(ui_tick)->Unit(benchmark::kMillisecond);

}  // namespace
}  // namespace twk
