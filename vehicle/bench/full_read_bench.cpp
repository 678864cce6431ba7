// A full battery read of each make against its simulated controller at real
// ISO-TP timing, through the program's connection and frame road, with the
// desktop reader's 100 ms reads. A poller sending one request a second would
// need as many seconds as the make has requests.
#include <benchmark/benchmark.h>

#include <chrono>

#include "testsupport/bench_figure.h"
#include "testsupport/brand_sim_rig.h"
#include "vehicle/bench/brand_bench_runtime.h"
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
  bench::useBrandProfileWithFreshDecoders(make.profile);
  double seconds = 0;
  for (auto _ : state) {
    testing::BrandSimRig rig(testing::BrandSimRig::scenario(make.node), 100);
    if (!rig.connection()) {
      state.SkipWithError(rig.error().c_str());
      return;
    }
    const auto t0 = std::chrono::steady_clock::now();
    benchmark::DoNotOptimize(make.read(rig.connection()));
    seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - t0).count();
  }
  state.counters[bench::figureKey(std::string("full_read_") + make.figure + "_s", "s")] = seconds;
}

BENCHMARK_CAPTURE(fullRead, nissan_leaf, Make{"nissan_leaf", "nissan_leaf", 4, fullReadNissanLeaf})->Iterations(1);
BENCHMARK_CAPTURE(fullRead, kia_ev6, Make{"kia_ev6", "kia_ev6", 7, fullReadKiaEV6})->Iterations(1);
BENCHMARK_CAPTURE(fullRead, porsche_taycan, Make{"porsche_taycan", "porsche_taycan", 8, fullReadPorscheTaycan})
    ->Iterations(1);
BENCHMARK_CAPTURE(fullRead, vw_meb, Make{"vw_meb", "vw_meb", 5, fullReadVolkswagenMEB})->Iterations(1);
BENCHMARK_CAPTURE(fullRead, bmw_i3, Make{"bmw_i3", "bmw_i3", 6, fullReadBMWi3})->Iterations(1);

}  // namespace
}  // namespace twk
