// Listening throughput of the Renault Zoe decoder on the CAN reader task: a
// bus of 200 identifiers with changing payloads and a VIN broadcast, decoded
// through a profile of 20 signals, statistics and the VIN search included.
#include <benchmark/benchmark.h>

#include <fmt/format.h>

#include "multibrand/renault_zoe.h"
#include "testsupport/bench_figure.h"

namespace twk {
namespace {

using namespace multibrand;

// Identifiers step by 7 from 0x100 to 0x185, so the 20 signals each have a frame of their own on
// the bus that busFrames builds. Even i feed soc and odd i temperature, two of the readings
// checked after the run.
DecoderProfile twentySignals() {
  DecoderProfile p = defaultRenaultZoeProfile();
  std::vector<SignalDefinition> signals;
  for (int i = 0; i < 20; ++i) {
    SignalDefinition s;
    s.Enabled = true;
    s.FrameID = fmt::format("0x{:X}", 0x100 + i * 7);
    s.Target = i % 2 ? "temperature" : "soc";
    s.Index = i + 1;
    s.StartBit = 8 * (i % 4);
    s.Length = 8;
    s.Factor = 0.5;
    s.ByteOrder = i % 3 ? "little" : "big";
    signals.push_back(s);
  }
  p.Signals = std::move(signals);
  return p;
}

// The 10,000 frames, 1 ms apart, cycle through 0x100 to 0x1C7, so an identifier comes back every
// 200 ms with other bytes.
std::vector<Frame> busFrames() {
  std::vector<Frame> frames;
  const TimePoint start = now();
  const std::string vin = "VF1AG000123456789";
  for (int n = 0; n < 10'000; ++n) {
    const uint32_t id = 0x100 + static_cast<uint32_t>(n % 200);
    std::vector<uint8_t> data(8);
    for (int b = 0; b < 8; ++b) data[b] = static_cast<uint8_t>(n * (b + 1) + id);
    if (id == 0x1C7) {
      // Frame 199 carries characters 0 to 7 of the VIN, frame 399 characters 8 to 15 and frame 599
      // the last one alone; then the cycle starts over.
      const std::size_t part = (n / 200) % 3 * 8;
      data.assign(vin.begin() + static_cast<std::ptrdiff_t>(std::min(part, vin.size())),
                  vin.begin() + static_cast<std::ptrdiff_t>(std::min(part + 8, vin.size())));
    }
    frames.push_back(Frame{.Time = start + std::chrono::milliseconds(n), .ID = id, .Data = std::move(data)});
  }
  return frames;
}

void renault_zoe_observe(benchmark::State& state) {
  const std::string key = bench::promiseFigure("renault_zoe_observe", "frames/s");
  auto [decoder, err] = NewRenaultZoeDecoder(twentySignals());
  if (err) {
    state.SkipWithError(err.text().c_str());
    return;
  }
  const std::vector<Frame> frames = busFrames();
  int64_t observed = 0;
  // One decoder serves all iterations, so the same frames with the same times are replayed into
  // it.
  for (auto _ : state) {
    for (const Frame& f : frames) decoder->Observe(f);
    observed += static_cast<int64_t>(frames.size());
  }
  const BatterySnapshot s = decoder->Snapshot();
  // A decoder that ignored the frames would look fast, so the rate is reported only once the
  // snapshot shows decoded values.
  if (!s.SOC.Valid || s.Temperatures.empty() || !s.VIN.Valid || s.UniqueCANIDs != 200) {
    state.SkipWithError("the bus did not decode");
    return;
  }
  state.counters[key] = benchmark::Counter(static_cast<double>(observed), benchmark::Counter::kIsRate);
}

BENCHMARK(renault_zoe_observe)->Unit(benchmark::kMillisecond);

}  // namespace
}  // namespace twk
