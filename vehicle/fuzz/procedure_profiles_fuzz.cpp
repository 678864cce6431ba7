// The procedure profile file as a user may have edited it: decoded, and every
// profile it holds validated and summarised as the confirmation lists it.
#include <cstddef>
#include <cstdint>
#include <string_view>

#include "vehicle/procedure_profiles.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  const std::string_view text(reinterpret_cast<const char*>(data), size);
  auto [file, err] = twk::decodeNativeProcedureFile(text);
  if (err) return 0;
  for (const twk::NativeProcedureProfile& p : file.profiles) {
    if (twk::validateNativeProcedureProfile(p)) continue;
    (void)twk::procedureStepSummaries(p);
    (void)twk::nativeProcedureProfileDigest(p);
    for (const twk::NativeProcedureStep& s : p.steps) (void)twk::responseHasPrefix({}, s.expectedResponsePrefix);
  }
  return 0;
}
