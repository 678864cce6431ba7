// The desktop frame road without decoding: enqueue on the reader's side, drain
// on the window timer into the session store.
#include <benchmark/benchmark.h>

#include <mutex>

#include "services/workspace.h"
#include "link/frames_mutex.h"
#include "testsupport/bench/process_state.h"
#include "testsupport/bench_figure.h"
#include "vehicle/frame_queue.h"

namespace twk {
namespace {

void BM_FramePath(benchmark::State& state) {
  const std::string key = bench::promiseFigure("frame_path", "frames/s");
  bench::RestoredProcessState restored;
  workspaceBrand = -1;  // the start screen: no decoder runs, only the road itself is measured
  CANFrame f;
  f.ID = 0x132;
  f.Data = FrameData{1, 2, 3, 4, 5, 6, 7, 8};
  f.Time = now();
  const int perTick = 1000;
  int64_t frames = 0;
  for (auto _ : state) {
    for (int i = 0; i < perTick; ++i) {
      f.ID = 0x100 + static_cast<uint32_t>(i & 0x3FF);
      enqueueFrame(f);
    }
    drainPendingFrames();
    frames += perTick;
  }
  state.counters[key] = benchmark::Counter(static_cast<double>(frames), benchmark::Counter::kIsRate);
}
BENCHMARK(BM_FramePath);

void BM_StoredFrameBytes(benchmark::State& state) {
  const std::string key = bench::promiseFigure("stored_frame_bytes", "bytes/frame");
  bench::RestoredProcessState restored;
  CANFrame f;
  f.Data = FrameData{1, 2, 3, 4, 5, 6, 7, 8};
  double perFrame = 0;
  for (auto _ : state) {
    {
      std::lock_guard lock(framesMu);
      storedFrames.clear();
    }
    for (std::size_t i = 0; i < kStoredFrameLimit + kPendingFrameLimit; ++i) {
      f.ID = static_cast<uint32_t>(i);
      enqueueFrame(f);
      if (i % 1000 == 999) drainPendingFrames();
    }
    drainPendingFrames();
    std::lock_guard lock(framesMu);
    perFrame = static_cast<double>(storedFrames.bytesHeld()) / static_cast<double>(storedFrames.size());
  }
  state.counters[key] = perFrame;
}
BENCHMARK(BM_StoredFrameBytes)->Iterations(3);

}  // namespace
}  // namespace twk
