// How often the frame road allocates, per frame: every frame queued as the
// reader queues it (enqueueFrame: the brand reply matchers, the router, the
// pending queue) and drained on each 200 ms window tick (drainPendingFrames:
// the session store and every decoder the profile runs), with the vehicle
// runtime as the program builds it. A first pass lets the stores and tables
// grow to their size; the later passes are counted.
// - In the Tesla workspace (automatic profile, a Model 3/Y at its full rate,
//   the signal map of the sample file) the road allocates nothing.
// - In the BMW i3 profile the brand decoder reads the car's broadcast, and the
//   brand snapshot is copied into the decoded values once per tick.
#include <benchmark/benchmark.h>

#include <chrono>
#include <mutex>
#include <string>
#include <vector>

#include "app/main_window.h"
#include "link/decoded_values.h"
#include "link/frames_mutex.h"
#include "link/signal_map.h"
#include "services/workspace.h"
#include "sim/brands/bmw_i3_sme.h"
#include "sim/tesla/model3y_vehicle.h"
#include "tesla/tesla_state.h"
#include "testsupport/bench/heap_count.h"
#include "testsupport/bench/process_state.h"
#include "testsupport/bench_figure.h"
#include "vehicle/frame_queue.h"
#include "vehicle/vehicle_profile.h"

namespace twk {
namespace {

constexpr auto kTick = std::chrono::milliseconds(kMainTimerMilliseconds);
constexpr auto kTraffic = std::chrono::seconds(10);

using Ticks = std::vector<std::vector<CANFrame>>;

Ticks ticksOfModel3Y() {
  sim::Model3YVehicle car(sim::sampleModel3Y(96));
  Ticks ticks;
  for (auto t = kTick; t <= kTraffic; t += kTick) {
    ticks.emplace_back();
    car.poll(t, ticks.back());
  }
  return ticks;
}

Ticks ticksOfBMWi3() {
  sim::BMWi3Broadcast car(sim::samplePack(96, 4));
  Ticks ticks;
  for (auto t = kTick; t <= kTraffic; t += kTick) {
    ticks.emplace_back();
    car.poll(std::chrono::duration_cast<sim::SimTime>(t), ticks.back());
  }
  return ticks;
}

// Allocations per frame over the counted passes.
double allocationsPerFrame(benchmark::State& state, const Ticks& ticks) {
  uint64_t allocations = 0;
  int64_t frames = 0;
  Clock::duration shift{};  // each pass's frames come later than the last pass's
  bool warm = false;
  for (auto _ : state) {
    const uint64_t before = bench::threadHeapAllocations();
    for (const auto& tick : ticks) {
      for (CANFrame f : tick) {
        f.Time += shift;
        enqueueFrame(f);
      }
      drainPendingFrames();
      if (warm) frames += static_cast<int64_t>(tick.size());
    }
    if (warm) allocations += bench::threadHeapAllocations() - before;
    warm = true;
    shift += kTraffic;
  }
  return frames ? static_cast<double>(allocations) / static_cast<double>(frames) : -1;
}

void frame_road_allocs_tesla(benchmark::State& state) {
  const std::string key = bench::promiseFigure("frame_road_allocs_tesla", "allocs/frame");
  bench::RestoredProcessState restored;
  const Ticks ticks = ticksOfModel3Y();
  workspaceBrand = 2;
  bench::useFreshVehicleRuntime(kProfileAuto);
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
  const double perFrame = allocationsPerFrame(state, ticks);
  bool decoded;
  {
    std::lock_guard lock(framesMu);
    decoded = !vehicleVitals.vin.empty() && decodedValues.find("Alerty / DTC", "BMS_a017_SW_Brick_OV") != nullptr;
  }
  if (!decoded || perFrame < 0) {
    state.SkipWithError("the simulated car's frames did not decode");
    return;
  }
  state.counters[key] = perFrame;
}
BENCHMARK(frame_road_allocs_tesla)->Iterations(4)->Unit(benchmark::kMillisecond);

void frame_road_allocs_bmw_i3(benchmark::State& state) {
  const std::string key = bench::promiseFigure("frame_road_allocs_bmw_i3", "allocs/frame");
  bench::RestoredProcessState restored;
  const Ticks ticks = ticksOfBMWi3();
  workspaceBrand = kProfileBMWi3;
  bench::useFreshVehicleRuntime(kProfileBMWi3);
  clearFrames();
  const double perFrame = allocationsPerFrame(state, ticks);
  bool decoded;
  {
    std::lock_guard lock(framesMu);
    decoded = decodedValues.size() > 10;
  }
  if (!decoded || perFrame < 0) {
    state.SkipWithError("the simulated car's frames did not decode");
    return;
  }
  state.counters[key] = perFrame;
}
BENCHMARK(frame_road_allocs_bmw_i3)->Iterations(4)->Unit(benchmark::kMillisecond);

// A drain in a brand profile whose snapshot stood still: the batch holds only
// a frame the BMW i3 decoder does not read. The snapshot is copied into the
// decoded values only when it changed, so such a tick allocates nothing.
void brand_drain_unchanged(benchmark::State& state) {
  const std::string allocsKey = bench::promiseFigure("brand_drain_unchanged_allocs", "allocs/tick");
  const std::string timeKey = bench::promiseFigure("brand_drain_unchanged_time", "us/tick");
  bench::RestoredProcessState restored;
  const Ticks ticks = ticksOfBMWi3();
  workspaceBrand = kProfileBMWi3;
  bench::useFreshVehicleRuntime(kProfileBMWi3);
  clearFrames();
  for (const auto& tick : ticks) {
    for (const CANFrame& f : tick) enqueueFrame(f);
    drainPendingFrames();
  }
  CANFrame foreign;
  foreign.ID = 0x7FF;
  foreign.Data = {0, 0, 0, 0, 0, 0, 0, 0};
  uint64_t allocations = 0, drains = 0;
  Clock::duration spent{};
  for (auto _ : state) {
    foreign.Time = now();
    enqueueFrame(foreign);
    const uint64_t before = bench::threadHeapAllocations();
    const auto start = std::chrono::steady_clock::now();
    drainPendingFrames();
    spent += std::chrono::steady_clock::now() - start;
    allocations += bench::threadHeapAllocations() - before;
    ++drains;
  }
  bool decoded;
  {
    std::lock_guard lock(framesMu);
    decoded = decodedValues.size() > 10;
  }
  if (!decoded || drains == 0) {
    state.SkipWithError("the simulated car's frames did not decode");
    return;
  }
  state.counters[allocsKey] = static_cast<double>(allocations) / static_cast<double>(drains);
  state.counters[timeKey] = std::chrono::duration<double, std::micro>(spent).count() / static_cast<double>(drains);
}
BENCHMARK(brand_drain_unchanged)->Iterations(2000);

}  // namespace
}  // namespace twk
