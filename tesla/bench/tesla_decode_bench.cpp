// Decoding throughput of a Model 3/Y bus: the frames of ten seconds of the
// simulated car (108 groups, alert matrices, other controllers' traffic) through
// the Tesla BMS and vehicle decoders, the alert matrices and the signal map of
// the sample file, on one core.
#include <benchmark/benchmark.h>

#include "link/signal_map.h"
#include "sim/tesla/model3y_vehicle.h"
#include "tesla/bms_decoder.h"
#include "tesla/vehicle_decoder.h"
#include "testsupport/bench_figure.h"
#include "testsupport/tesla_rig.h"

namespace twk {
namespace {

std::vector<CANFrame> tenSecondsOfModel3Y() {
  sim::Model3YVehicle car(sim::sampleModel3Y(108));
  std::vector<CANFrame> frames;
  car.poll(std::chrono::seconds(10), frames);
  return frames;
}

void tesla_decode(benchmark::State& state) {
  const std::string key = bench::promiseFigure("tesla_decode", "frames/s");
  const std::vector<CANFrame> frames = tenSecondsOfModel3Y();
  auto [definitions, err] = parseSignalMap(signalMapSampleText());
  if (err) {
    state.SkipWithError(err.text().c_str());
    return;
  }
  CompiledSignalList signals(compileSignalMap(definitions));
  testing::TeslaRig rig;
  const TeslaDecodeContext ctx = rig.ctx();
  int64_t decoded = 0;
  for (auto _ : state) {
    for (const CANFrame& f : frames) {
      decodeTeslaBMSFrameLocked(f, ctx);
      decodeTeslaVehicleVitalsFrameLocked(f, ctx);
      decodeFrameLocked(f, signals, rig.values);
    }
    decoded += static_cast<int64_t>(frames.size());
  }
  benchmark::DoNotOptimize(rig.values.size());
  // The figure counts only when the frames really decoded.
  if (rig.bms.brickCommittedCount != 108 || !rig.bms.haveEnergy || rig.vitals.vin.empty() ||
      rig.values.find("Alerty / DTC", "BMS_a017_SW_Brick_OV") == nullptr) {
    state.SkipWithError("the simulated car's frames did not decode");
    return;
  }
  state.counters[key] = benchmark::Counter(static_cast<double>(decoded), benchmark::Counter::kIsRate);
}

BENCHMARK(tesla_decode)->Unit(benchmark::kMillisecond);

}  // namespace
}  // namespace twk
