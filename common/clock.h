#pragma once
#include <chrono>

namespace twk {

// Wall-clock time as the program stamps frames and values. The default value
// (the epoch) is the "zero time": not set.
using Clock = std::chrono::system_clock;
using TimePoint = Clock::time_point;

inline TimePoint now() { return Clock::now(); }
inline bool isZeroTime(TimePoint t) { return t.time_since_epoch().count() == 0; }

}  // namespace twk
