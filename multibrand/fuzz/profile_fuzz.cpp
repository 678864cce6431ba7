// Fuzz target of the decoder profile reader: any text either fails with an
// error or gives a profile that writes out and reads back unchanged, and
// whose signals decode any frame without fault.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <span>
#include <string_view>

#include "multibrand/profile.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  using namespace twk::multibrand;
  const std::string_view text(reinterpret_cast<const char*>(data), size);
  const auto [profile, err] = ParseProfile(text);
  if (err) return 0;

  const std::string written = ProfileJSON(profile);
  // Escaping can push a file near the limit over it; the round trip is only
  // promised below it.
  if (written.size() <= MaxProfileFileBytes) {
    const auto [again, againErr] = ParseProfile(written);
    if (againErr || ProfileJSON(again) != written) std::abort();
  }

  const auto [compiled, compileErr] = compileProfile(profile);
  if (compileErr) std::abort();  // ParseProfile validated it already
  const std::span<const uint8_t> frame(data, size < 64 ? size : 64);
  for (const compiledSignal& signal : compiled) (void)decodeSignalValue(signal, frame);
  return 0;
}
