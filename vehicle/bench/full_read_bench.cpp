// A full battery read of each make against its simulated controller at real
// ISO-TP timing, through the program's connection and frame road: with the
// desktop reader's 100 ms reads ("full_read_<make>_s", as the program runs)
// and, for comparison, with 5 ms reads ("..._5ms_reads_s"). The reader must
// not hold the requests up: both should take about as long. A poller sending
// one request a second would need as many seconds as the make has requests.
#include <benchmark/benchmark.h>

#include <chrono>

#include "testsupport/bench/process_state.h"
#include "testsupport/bench_figure.h"
#include "testsupport/brand_sim_rig.h"
#include "vehicle/brand_readers.h"

namespace twk {
namespace {

struct Make {
  const char* figure;
  const char* node;
  int profile;
  int (*read)(const std::shared_ptr<J2534Connection>&);
};

void fullRead(benchmark::State& state, Make make) {
  const auto readMs = static_cast<uint32_t>(state.range(0));
  const std::string key = bench::promiseFigure(
      std::string("full_read_") + make.figure + (readMs == 100 ? "" : "_" + std::to_string(readMs) + "ms_reads") + "_s",
      "s");
  bench::RestoredProcessState restored;
  bench::useFreshVehicleRuntime(make.profile);
  double seconds = 0;
  for (auto _ : state) {
    testing::BrandSimRig rig(testing::BrandSimRig::scenario(make.node), readMs);
    if (!rig.connection()) {
      state.SkipWithError(rig.error().c_str());
      return;
    }
    const auto t0 = std::chrono::steady_clock::now();
    const int applied = make.read(rig.connection());
    seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - t0).count();
    if (applied == 0) {
      state.SkipWithError("the read applied nothing");
      return;
    }
  }
  state.counters[key] = seconds;
}

BENCHMARK_CAPTURE(fullRead, nissan_leaf, Make{"nissan_leaf", "nissan_leaf", 4, fullReadNissanLeaf})
    ->Arg(100)->Arg(5)->Iterations(1);
BENCHMARK_CAPTURE(fullRead, kia_ev6, Make{"kia_ev6", "kia_ev6", 7, fullReadKiaEV6})->Arg(100)->Arg(5)->Iterations(1);
BENCHMARK_CAPTURE(fullRead, porsche_taycan, Make{"porsche_taycan", "porsche_taycan", 8, fullReadPorscheTaycan})
    ->Arg(100)->Arg(5)->Iterations(1);
BENCHMARK_CAPTURE(fullRead, vw_meb, Make{"vw_meb", "vw_meb", 5, fullReadVolkswagenMEB})
    ->Arg(100)->Arg(5)->Iterations(1);
BENCHMARK_CAPTURE(fullRead, bmw_i3, Make{"bmw_i3", "bmw_i3", 6, fullReadBMWi3})->Arg(100)->Arg(5)->Iterations(1);

}  // namespace
}  // namespace twk
