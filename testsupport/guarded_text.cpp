#include "testsupport/guarded_text.h"

#ifdef _WIN32
#include <windows.h>
#else
#include <sys/mman.h>
#include <unistd.h>
#endif

#include <cstdlib>
#include <cstring>

namespace twk::testing {
namespace {

std::size_t pageBytes() {
#ifdef _WIN32
  SYSTEM_INFO info;
  GetSystemInfo(&info);
  return info.dwPageSize;
#else
  return static_cast<std::size_t>(sysconf(_SC_PAGESIZE));
#endif
}

std::size_t pagesFor(std::size_t bytes, std::size_t page) { return (bytes + page - 1) / page * page; }

}  // namespace

GuardedText::GuardedText(std::string_view head, std::size_t guardedBytes, std::string_view tail) {
  const std::size_t page = pageBytes();
  const std::size_t headBytes = pagesFor(head.size(), page);
  const std::size_t guard = pagesFor(guardedBytes == 0 ? 1 : guardedBytes, page);
  blockBytes_ = headBytes + guard + pagesFor(tail.size(), page);
#ifdef _WIN32
  block_ = static_cast<char*>(VirtualAlloc(nullptr, blockBytes_, MEM_RESERVE | MEM_COMMIT, PAGE_READWRITE));
  if (!block_) std::abort();
  DWORD old = 0;
  if (!VirtualProtect(block_ + headBytes, guard, PAGE_NOACCESS, &old)) std::abort();
#else
  void* p = mmap(nullptr, blockBytes_, PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS, -1, 0);
  if (p == MAP_FAILED) std::abort();
  block_ = static_cast<char*>(p);
  if (mprotect(block_ + headBytes, guard, PROT_NONE) != 0) std::abort();
#endif
  // The head ends where the guard begins, and the tail begins where it ends.
  char* begin = block_ + headBytes - head.size();
  if (!head.empty()) std::memcpy(begin, head.data(), head.size());
  if (!tail.empty()) std::memcpy(block_ + headBytes + guard, tail.data(), tail.size());
  begin_ = begin;
  size_ = head.size() + guard + tail.size();
}

GuardedText::~GuardedText() {
#ifdef _WIN32
  VirtualFree(block_, 0, MEM_RELEASE);
#else
  munmap(block_, blockBytes_);
#endif
}

}  // namespace twk::testing
