/*
 * Off Windows no program is started, and a request fails at once.
 */
#ifndef _WIN32
#include "platform/elevated_run.h"

namespace twk::platform {

Result<uint32_t> runElevatedAndWait(const ElevatedRun&) {
  return {{}, Error("uruchamianie z uprawnieniami administratora jest dostępne tylko w systemie Windows")};
}

}  // namespace twk::platform
#endif
