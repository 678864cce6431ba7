#pragma once
// Differences of times that come from outside the program's own clock (a
// frame's stamp, a time or a millisecond count read from a file): two of them
// may lie centuries apart, so a difference stops at the ends of 64 bits
// instead of overflowing.
#include <chrono>
#include <cstdint>

#include "common/clock.h"

namespace twk {

// a - b and a + b, held at INT64_MIN and INT64_MAX.
int64_t saturatingSub(int64_t a, int64_t b);
int64_t saturatingAdd(int64_t a, int64_t b);

// later - earlier in nanoseconds.
std::chrono::nanoseconds timeBetween(TimePoint earlier, TimePoint later);

}  // namespace twk
