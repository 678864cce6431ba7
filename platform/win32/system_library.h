#pragma once
// Procedures of system libraries that are not KnownDLLs, bound by name on first
// use from the system folder only (never the program's folder).
#include <windows.h>

namespace twk::platform {

// The procedure, or nullptr when the library or the procedure is missing.
FARPROC systemProcedure(const wchar_t* library, const char* procedure);

template <class Fn>
Fn systemProc(const wchar_t* library, const char* procedure) {
  return reinterpret_cast<Fn>(reinterpret_cast<void*>(systemProcedure(library, procedure)));
}

}  // namespace twk::platform
