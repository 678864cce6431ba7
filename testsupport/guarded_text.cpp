/*
 * Lays out one mapped block as head pages, unreadable guard pages and tail pages, and presents it
 * as a single text from the head's first byte to the tail's last. The destructor gives back the
 * whole block, so a view from text() must not outlive its object.
 */
#include "testsupport/guarded_text.h"

#include <cstdlib>
#include <cstring>

#ifndef _WIN32
#include <sys/mman.h>
#include <unistd.h>
#endif

namespace twk::testing {

GuardedText::GuardedText(std::string_view head, std::size_t guardedBytes, std::string_view tail) {
  const std::size_t page = memoryPageBytes();
  // Rounds up to whole pages, as protection works by page: with 4096-byte pages 1 gives 4096, 4097
  // gives 8192 and 0 stays 0.
  const auto whole = [page](std::size_t bytes) { return (bytes + page - 1) / page * page; };
  const std::size_t headBytes = whole(head.size());
  const std::size_t guard = whole(guardedBytes == 0 ? 1 : guardedBytes);
  blockBytes_ = headBytes + guard + whole(tail.size());
  block_ = mapPages(blockBytes_);
  forbidPages(block_ + headBytes, guard);
  // The head ends where the guard begins, and the tail begins where it ends.
  char* begin = block_ + headBytes - head.size();
  if (!head.empty()) std::memcpy(begin, head.data(), head.size());
  if (!tail.empty()) std::memcpy(block_ + headBytes + guard, tail.data(), tail.size());
  begin_ = begin;
  // Counts the guard as rounded up, so the text can be longer than the sizes asked for.
  size_ = head.size() + guard + tail.size();
}

GuardedText::~GuardedText() { unmapPages(block_, blockBytes_); }

#ifndef _WIN32
std::size_t memoryPageBytes() { return static_cast<std::size_t>(sysconf(_SC_PAGESIZE)); }

char* mapPages(std::size_t bytes) {
  void* p = mmap(nullptr, bytes, PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS, -1, 0);
  if (p == MAP_FAILED) std::abort();
  return static_cast<char*>(p);
}

void forbidPages(char* at, std::size_t bytes) {
  if (mprotect(at, bytes, PROT_NONE) != 0) std::abort();
}

void unmapPages(char* block, std::size_t bytes) { munmap(block, bytes); }
#endif

}  // namespace twk::testing
