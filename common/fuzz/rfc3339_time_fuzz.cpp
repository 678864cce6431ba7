// RFC 3339 times as stored files hold them: whatever the text, parsing ends in
// a time or an error, and a time parsed is written back and read again as the
// same instant.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string_view>

#include "common/time_format.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, std::size_t size) {
  const std::string_view text(reinterpret_cast<const char*>(data), size);
  auto [t, err] = twk::parseRFC3339(text);
  if (err) return 0;
  for (const std::string& written : {twk::formatRFC3339UTC(t), twk::formatRFC3339Local(t)}) {
    auto [again, againErr] = twk::parseRFC3339(written);
    if (againErr || again != t) std::abort();
  }
  return 0;
}
