#pragma once
// Heap allocations counted per thread: the benchmark program replaces the
// global operator new, so a benchmark can tell how often a piece of code
// allocates. Only for benchmarks: it is part of the benchmark program alone.
#include <cstdint>

namespace twk::bench {

// Every operator new (any form) this thread has called since it started.
uint64_t threadHeapAllocations();

}  // namespace twk::bench
