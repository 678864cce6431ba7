// ISO-TP from a controller that breaks the rules: any frames, in any order, at
// any time, to a receiver and to a sender waiting for flow control. Every path
// must end in a defined state, and a completed message is exactly as long as
// its first frame announced.
#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <vector>

#include "common/fuzz/fuzz_input.h"
#include "vehicle/isotp.h"

namespace {

twk::FrameData frameFrom(twk::fuzz::Input& in) {
  twk::FrameData f;
  (void)f.assign(in.bytes(in.u8() % 9));
  return f;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, std::size_t size) {
  twk::fuzz::Input in(data, size);
  const uint8_t setup = in.u8();
  twk::IsoTpOptions options;
  if (setup & 1) options.padding.reset();
  options.maxWaitFrames = setup >> 4;
  twk::IsoTpReceiverConfig config;
  config.flowControl.blockSize = in.u8();
  config.flowControl.stMin = in.u8();
  config.wrongSequence = (setup & 2) ? twk::IsoTpSequencePolicy::Ignore : twk::IsoTpSequencePolicy::Abort;
  config.maxMessage = (setup & 4) ? twk::kIsoTpMaxMessage : in.u16() % (twk::kIsoTpMaxMessage + 1);
  twk::IsoTpReceiver receiver(options, config);
  twk::IsoTpSender sender(options);

  std::vector<uint8_t> payload(in.u16() % (twk::kIsoTpMaxMessage + 2));
  for (std::size_t i = 0; i < payload.size(); ++i) payload[i] = static_cast<uint8_t>(i);
  twk::IsoTpTime now{0};
  const bool started = sender.start(payload, now);
  if (started != (!payload.empty() && payload.size() <= twk::kIsoTpMaxMessage)) std::abort();

  std::size_t announced = 0;
  while (!in.empty()) {
    const uint8_t op = in.u8();
    now += twk::IsoTpTime(static_cast<int64_t>(in.u16()) << (op >> 5));
    const twk::FrameData f = frameFrom(in);
    if (op & 1) {
      sender.onFrame(f, now);
      while (sender.poll(now)) {
      }
    } else {
      const auto step = receiver.onFrame(f, now);
      // A first frame the receiver took announces the length it must deliver.
      if (twk::isoTpFrameType(f) == twk::IsoTpFrameType::First && step.flowControl &&
          receiver.state() == twk::IsoTpReceiver::State::Receiving) {
        announced = static_cast<std::size_t>(f[0] & 0x0F) << 8 | f[1];
      }
      if (step.complete) {
        const std::size_t got = receiver.message().size();
        // The limit is for announced lengths; a single frame always fits.
        if (got > std::max<std::size_t>(config.maxMessage, 7) || got > twk::kIsoTpMaxMessage) std::abort();
        if (twk::isoTpFrameType(f) == twk::IsoTpFrameType::Consecutive && got != announced) std::abort();
      }
      receiver.poll(now);
    }
    if (const auto next = receiver.nextEvent(); next && *next < twk::IsoTpTime{0}) std::abort();
  }
  return 0;
}
