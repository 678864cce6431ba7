/*
 * Drops unwanted bytes without a substitute, so "A/B" and "AB" both give "AB".
 */
#include "common/safe_filename.h"

namespace twk {

std::string reportSafeFilename(std::string_view text) {
  std::string out;
  for (char c : text) {
    // Explicit ranges, unlike isalnum, ignore the locale.
    if ((c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9') || c == '-' || c == '_') out.push_back(c);
  }
  return out.empty() ? "UNKNOWN_VIN" : out;
}

}  // namespace twk
