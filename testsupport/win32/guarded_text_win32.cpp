/*
 * Maps, protects and frees whole memory pages with the Win32 calls, aborting when mapping or
 * protecting fails.
 */
#include <windows.h>

#include <cstdlib>

#include "testsupport/guarded_text.h"

namespace twk::testing {

std::size_t memoryPageBytes() {
  SYSTEM_INFO info;
  GetSystemInfo(&info);
  return info.dwPageSize;
}

char* mapPages(std::size_t bytes) {
  void* p = VirtualAlloc(nullptr, bytes, MEM_RESERVE | MEM_COMMIT, PAGE_READWRITE);
  if (!p) std::abort();
  return static_cast<char*>(p);
}

void forbidPages(char* at, std::size_t bytes) {
  DWORD old = 0;
  if (!VirtualProtect(at, bytes, PAGE_NOACCESS, &old)) std::abort();
}

// MEM_RELEASE demands a size of 0 and the address VirtualAlloc returned, so the byte count goes
// unused.
void unmapPages(char* block, std::size_t) { VirtualFree(block, 0, MEM_RELEASE); }

}  // namespace twk::testing
