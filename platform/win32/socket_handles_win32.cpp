/*
 * Clears a socket's inherit flag, so child processes started later do not receive it.
 */
#include <windows.h>

#include "platform/socket_handles.h"

namespace twk::platform {

void keepSocketFromChildren(std::uintptr_t socket) {
  SetHandleInformation(reinterpret_cast<HANDLE>(socket), HANDLE_FLAG_INHERIT, 0);
}

}  // namespace twk::platform
