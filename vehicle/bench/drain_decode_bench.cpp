// The whole desktop road a Model 3/Y session pays for: every frame of the
// simulated car (cell groups, energy, alert matrices, the other controllers'
// traffic, each at its own rate) queued as the reader queues it, drained on
// each 200 ms window tick through every decoder the drain runs (Tesla BMS and
// vehicle decoders, alert matrices, the signal map of the sample file) in the
// Tesla workspace.
#include <benchmark/benchmark.h>

#include <chrono>
#include <mutex>
#include <string>
#include <vector>

#include "app/main_window.h"
#include "services/workspace.h"
#include "link/decoded_values.h"
#include "link/frames_mutex.h"
#include "link/signal_map.h"
#include "sim/tesla/model3y_vehicle.h"
#include "tesla/tesla_state.h"
#include "testsupport/bench/process_state.h"
#include "testsupport/bench_figure.h"
#include "vehicle/frame_queue.h"

namespace twk {
namespace {

constexpr auto kTick = std::chrono::milliseconds(kMainTimerMilliseconds);
constexpr auto kTraffic = std::chrono::seconds(10);

// Ten seconds of the car, cut into the frames of each window tick.
std::vector<std::vector<CANFrame>> ticksOfModel3Y(int groups) {
  sim::Model3YVehicle car(sim::sampleModel3Y(groups));
  std::vector<std::vector<CANFrame>> ticks;
  for (auto t = kTick; t <= kTraffic; t += kTick) {
    ticks.emplace_back();
    car.poll(t, ticks.back());
  }
  return ticks;
}

void drain_decode(benchmark::State& state) {
  const int groups = static_cast<int>(state.range(0));
  const std::string key = bench::promiseFigure("drain_decode_" + std::to_string(groups), "frames/s");
  bench::RestoredProcessState restored;
  const auto ticks = ticksOfModel3Y(groups);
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
  const uint64_t droppedBefore = droppedPendingFrames.load();
  int64_t frames = 0;
  Clock::duration shift{};  // each round's frames come later than the last round's
  for (auto _ : state) {
    for (const auto& tick : ticks) {
      for (CANFrame f : tick) {
        f.Time += shift;
        enqueueFrame(f);
      }
      drainPendingFrames();
      frames += static_cast<int64_t>(tick.size());
    }
    shift += kTraffic;
  }
  // The figure counts only when the frames really decoded.
  int committed;
  {
    std::lock_guard lock(teslaBMS.mu);
    committed = teslaBMS.brickCommittedCount;
  }
  bool decoded;
  {
    std::lock_guard lock(framesMu);
    decoded = !vehicleVitals.vin.empty() && decodedValues.find("Alerty / DTC", "BMS_a017_SW_Brick_OV") != nullptr;
  }
  if (committed != groups || !decoded || droppedPendingFrames.load() != droppedBefore) {
    state.SkipWithError("the simulated car's frames did not decode");
    return;
  }
  state.counters[key] = benchmark::Counter(static_cast<double>(frames), benchmark::Counter::kIsRate);
}

BENCHMARK(drain_decode)->Arg(96)->Arg(108)->Unit(benchmark::kMillisecond);

}  // namespace
}  // namespace twk
