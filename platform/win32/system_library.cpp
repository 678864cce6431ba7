/*
 * Finds a procedure in an already loaded library or loads it first; nothing here unloads it again.
 */
#include "platform/win32/system_library.h"

namespace twk::platform {

FARPROC systemProcedure(const wchar_t* library, const char* procedure) {
  HMODULE module = GetModuleHandleW(library);
  if (!module) module = LoadLibraryExW(library, nullptr, LOAD_LIBRARY_SEARCH_SYSTEM32);
  return module ? GetProcAddress(module, procedure) : nullptr;
}

}  // namespace twk::platform
