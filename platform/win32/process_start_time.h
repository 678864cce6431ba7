#pragma once
// Windows only: when a process started, for the identity that its id alone
// cannot give once the id is free again.
#include <windows.h>

#include <cstdint>

namespace twk::platform {

// Its creation time (100 ns steps since 1601); 0 when unknown.
inline uint64_t processStartTime(HANDLE process) {
  FILETIME created{}, exited{}, kernel{}, user{};
  if (!GetProcessTimes(process, &created, &exited, &kernel, &user)) return 0;
  return (static_cast<uint64_t>(created.dwHighDateTime) << 32) | created.dwLowDateTime;
}

}  // namespace twk::platform
