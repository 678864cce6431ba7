// The user's "signal_map.json" and the frames it decodes: text up to the first
// NUL byte is the file, the bytes after it are frames. A file is either
// refused with a reason or compiled; decoding never reads past a frame and
// stores only finite numbers.
#include <cmath>
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string_view>

#include "common/fuzz/fuzz_input.h"
#include "link/decoded_values.h"
#include "link/signal_map.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, std::size_t size) {
  const std::string_view all(reinterpret_cast<const char*>(data), size);
  const std::size_t nul = all.find('\0');
  const std::string_view json = all.substr(0, nul);
  auto [definitions, err] = twk::parseSignalMap(json);
  if (err) {
    if (err.text().empty()) std::abort();
    return 0;
  }
  const auto compiled = twk::compileSignalMap(definitions);
  twk::CompiledSignalList list(compiled);
  if (nul == std::string_view::npos || list.empty()) return 0;

  twk::fuzz::Input in(data + nul + 1, size - nul - 1);
  twk::DecodedValues values;
  while (!in.empty()) {
    twk::CANFrame f;
    // Mostly an identifier of the map, so that its entries really decode.
    const uint8_t pick = in.u8();
    f.ID = pick < 0xF0 ? list.signals()[pick % list.size()].FrameID : in.u32();
    (void)f.Data.assign(in.bytes(in.u8() % 9));
    f.Time = twk::TimePoint(std::chrono::seconds(1'700'000'000));
    list.decode(f, values);
  }
  for (const twk::DecodedValue& v : values.snapshot()) {
    if (!std::isfinite(v.Value)) std::abort();
  }
  return 0;
}
