// The benchmark program's global operator new and delete: malloc and free,
// with a count of allocations per thread (a plain thread-local counter, so the
// counting costs next to nothing and needs no lock).
#include "testsupport/bench/heap_count.h"

#include <cstdlib>
#include <new>

namespace {

// Only ever rises: freeing doesn't lower it, whichever thread frees. The constant initial value
// needs no start-up code in a new thread, so the first allocation there can count itself.
thread_local uint64_t allocations = 0;

// Counts before trying, so a failed request counts too. Zero bytes become one because malloc(0)
// may return null, which the throwing forms would take for lack of memory.
void* allocate(std::size_t n) noexcept {
  ++allocations;
  return std::malloc(n ? n : 1);
}

void* allocateAligned(std::size_t n, std::align_val_t a) noexcept {
  ++allocations;
  void* p = nullptr;
  std::size_t alignment = static_cast<std::size_t>(a);
  // posix_memalign accepts only powers of two that are multiples of the pointer size. With 8-byte
  // pointers, a requested alignment of 4 becomes 8, which still satisfies it.
  if (alignment < sizeof(void*)) alignment = sizeof(void*);
  return posix_memalign(&p, alignment, n ? n : 1) == 0 ? p : nullptr;
}

}  // namespace

// A running total of the calling thread: read it before and after the code under test, on the same
// thread, and subtract.
uint64_t twk::bench::threadHeapAllocations() { return allocations; }

void* operator new(std::size_t n) {
  // The helpers report failure as null; the throwing forms turn that into bad_alloc, while the
  // nothrow forms pass the null on.
  if (void* p = allocate(n)) return p;
  throw std::bad_alloc();
}
void* operator new[](std::size_t n) {
  if (void* p = allocate(n)) return p;
  throw std::bad_alloc();
}
void* operator new(std::size_t n, const std::nothrow_t&) noexcept { return allocate(n); }
void* operator new[](std::size_t n, const std::nothrow_t&) noexcept { return allocate(n); }
void* operator new(std::size_t n, std::align_val_t a) {
  if (void* p = allocateAligned(n, a)) return p;
  throw std::bad_alloc();
}
void* operator new[](std::size_t n, std::align_val_t a) {
  if (void* p = allocateAligned(n, a)) return p;
  throw std::bad_alloc();
}
void* operator new(std::size_t n, std::align_val_t a, const std::nothrow_t&) noexcept { return allocateAligned(n, a); }
void* operator new[](std::size_t n, std::align_val_t a, const std::nothrow_t&) noexcept {
  return allocateAligned(n, a);
}

// All forms of delete can end in free, since it takes memory from both malloc and posix_memalign
// and ignores null. Size and alignment aren't needed. Changing the allocator in one helper means
// changing the matching deletes.
void operator delete(void* p) noexcept { std::free(p); }
void operator delete[](void* p) noexcept { std::free(p); }
void operator delete(void* p, std::size_t) noexcept { std::free(p); }
void operator delete[](void* p, std::size_t) noexcept { std::free(p); }
void operator delete(void* p, const std::nothrow_t&) noexcept { std::free(p); }
void operator delete[](void* p, const std::nothrow_t&) noexcept { std::free(p); }
void operator delete(void* p, std::align_val_t) noexcept { std::free(p); }
void operator delete[](void* p, std::align_val_t) noexcept { std::free(p); }
void operator delete(void* p, std::size_t, std::align_val_t) noexcept { std::free(p); }
void operator delete[](void* p, std::size_t, std::align_val_t) noexcept { std::free(p); }
void operator delete(void* p, std::align_val_t, const std::nothrow_t&) noexcept { std::free(p); }
void operator delete[](void* p, std::align_val_t, const std::nothrow_t&) noexcept { std::free(p); }
