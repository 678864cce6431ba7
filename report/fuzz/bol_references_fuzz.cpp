// The reference file "SOH_BOL_references.json" as a user may leave it: any
// bytes. Whatever it holds, reading never fails, every key read is a
// normalised VIN, and what the program writes back reads back the same.
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string_view>

#include "report/bol_references.h"

namespace {

void require(bool ok, const char* what) {
  if (!ok) {
    std::fprintf(stderr, "invariant broken: %s\n", what);
    std::abort();
  }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  const std::string_view text(reinterpret_cast<const char*>(data), size);
  const twk::BatterySOHReferences refs = twk::parseBatterySOHReferences(text);
  for (const auto& [key, entry] : refs) require(key == twk::normalizeVINKey(key), "normalised key");
  const twk::BatterySOHReferences again = twk::parseBatterySOHReferences(twk::batterySOHReferencesJSON(refs));
  require(again.size() == refs.size(), "round trip size");
  for (const auto& [key, entry] : refs) {
    const auto it = again.find(key);
    require(it != again.end(), "round trip key");
    require(it->second.BOLKWh == entry.BOLKWh || (entry.BOLKWh != entry.BOLKWh), "round trip value");
  }
  return 0;
}
