// How long stopping a make's reader takes while its query waits on a
// controller that stays silent (the longest a stop can wait for the task):
// the readers promise to return within 100 ms.
#include <benchmark/benchmark.h>

#include <chrono>
#include <memory>
#include <string>
#include <thread>

#include "testsupport/bench/process_state.h"
#include "testsupport/bench_figure.h"
#include "testsupport/brand_sim_rig.h"
#include "vehicle/brand_reader.h"
#include "vehicle/brand_readers.h"

namespace twk {
namespace {

// One make's row in the benchmark. The figure name does double duty: it names the simulator
// scenario and forms the middle of the reported key, so it has to match a scenario the rig knows.
// The start, stop and reader functions must belong to the same make, because the wait for a
// pending request looks at the reader that start set going.
struct StoppedMake {
  const char* figure;
  int profile;
  const char* silentRequest;  // the service the controller leaves unanswered
  void (*start)(std::shared_ptr<J2534Connection>);
  void (*stop)();
  BrandReader& (*reader)();
};

// True as soon as the reader has a request pending, false if none appears in 10 s. The limit has
// to outlast what a reader does before its first query: the 0x31 reader may first listen to
// broadcast traffic for up to 5 s.
bool queryOut(BrandReader& reader) {
  const auto until = std::chrono::steady_clock::now() + std::chrono::seconds(10);
  while (std::chrono::steady_clock::now() < until) {
    if (reader.hasPendingRequest()) return true;
    // Yielding instead of sleeping keeps the gap between the query going out and the stop small,
    // so that the stop meets a wait that has barely begun.
    std::this_thread::yield();
  }
  return false;
}

void readerStop(benchmark::State& state, StoppedMake make) {
  const std::string key = bench::promiseFigure(std::string("reader_stop_") + make.figure + "_ms", "ms");
  bench::RestoredProcessState restored;
  bench::useFreshVehicleRuntime(make.profile);
  // The slowest stop is reported and not the mean, since the promise is an upper limit that one
  // slow round already breaks.
  double worst = 0;
  for (auto _ : state) {
    testing::BrandSimRig rig(testing::BrandSimRig::scenario(
        make.figure, std::string(R"("latency_ms": 1, "scripts": [{"request": ")") + make.silentRequest +
                         R"(", "kind": "silent"}])"));
    if (!rig.connection()) {
      state.SkipWithError(rig.error().c_str());
      return;
    }
    make.start(rig.connection());
    if (!queryOut(make.reader())) {
      // The reader is already started here, so it is stopped before the rig goes out of scope.
      make.stop();
      state.SkipWithError("the reader sent no query");
      return;
    }
    // The clock starts only once a query is pending, which keeps the start-up and any listening
    // phase out of the figure.
    const auto t0 = std::chrono::steady_clock::now();
    make.stop();
    const double ms = std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - t0).count();
    if (ms > worst) worst = ms;
  }
  state.counters[key] = worst;
}

BENCHMARK_CAPTURE(readerStop, nissan_leaf,
                  StoppedMake{"nissan_leaf", 4, "21", startNissanLeafLBC, stopNissanLeafLBC, nissanLeafReader})
    ->Iterations(5);
BENCHMARK_CAPTURE(readerStop, kia_ev6, StoppedMake{"kia_ev6", 7, "22", startKiaEV6, stopKiaEV6, kiaEV6Reader})
    ->Iterations(5);
BENCHMARK_CAPTURE(readerStop, porsche_taycan,
                  StoppedMake{"porsche_taycan", 8, "22", startPorscheTaycan, stopPorscheTaycan, porscheTaycanReader})
    ->Iterations(5);
BENCHMARK_CAPTURE(readerStop, vw_meb,
                  StoppedMake{"vw_meb", 5, "22", startVolkswagenMEB, stopVolkswagenMEB, volkswagenMEBReader})
    ->Iterations(5);
BENCHMARK_CAPTURE(readerStop, bmw_i3, StoppedMake{"bmw_i3", 6, "31", startBMWi3, stopBMWi3, bmwI3Reader})
    ->Iterations(5);

}  // namespace
}  // namespace twk
