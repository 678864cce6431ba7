/*
 * Subtracts and adds 64-bit counts with the compiler's overflow check, and measures the distance
 * between two clock times through that subtraction.
 */
#include "common/time_difference.h"

#include <limits>
#include <type_traits>

namespace twk {

int64_t saturatingSub(int64_t a, int64_t b) {
  int64_t r;
  if (__builtin_sub_overflow(a, b, &r)) {
    // The sign of b alone tells which end was passed: INT64_MAX - (-1) stops at INT64_MAX,
    // INT64_MIN - 1 at INT64_MIN.
    return b < 0 ? std::numeric_limits<int64_t>::max() : std::numeric_limits<int64_t>::min();
  }
  return r;
}

int64_t saturatingAdd(int64_t a, int64_t b) {
  int64_t r;
  if (__builtin_add_overflow(a, b, &r)) {
    return b > 0 ? std::numeric_limits<int64_t>::max() : std::numeric_limits<int64_t>::min();
  }
  return r;
}

std::chrono::nanoseconds timeBetween(TimePoint earlier, TimePoint later) {
  static_assert(std::is_same_v<Clock::duration, std::chrono::nanoseconds>, "times count nanoseconds");
  return std::chrono::nanoseconds(saturatingSub(later.time_since_epoch().count(), earlier.time_since_epoch().count()));
}

}  // namespace twk
