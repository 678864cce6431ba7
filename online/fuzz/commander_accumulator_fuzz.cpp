// The read-session file as a later process finds it: any bytes at all. A text
// that decodes must encode to a text that decodes to the same record, and the
// record must compact and decode.
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <string_view>

#include "online/commander_accumulator.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  const std::string_view text(reinterpret_cast<const char*>(data), size);
  auto [acc, err] = twk::decodeCommanderAccumulator(text);
  if (err) return 0;
  const std::string once = twk::encodeCommanderAccumulator(acc);
  auto [again, againErr] = twk::decodeCommanderAccumulator(once);
  if (againErr || twk::encodeCommanderAccumulator(again) != once) {
    std::fprintf(stderr, "round trip broken: %s\n", againErr.text().c_str());
    std::abort();
  }
  const auto compacted = twk::compactCommanderFrames(acc.Frames);
  if (compacted.size() > acc.Frames.size()) std::abort();
  (void)twk::commanderAccumulatorDecode(&acc);
  for (const auto& f : compacted) (void)twk::commanderFrozenKey(f);
  return 0;
}
