/*
 * Sets close-on-exec on a socket and keeps its other descriptor flags; when the flags cannot be
 * read, nothing is changed.
 */
#ifndef _WIN32
#include <fcntl.h>

#include "platform/socket_handles.h"

namespace twk::platform {

void keepSocketFromChildren(std::uintptr_t socket) {
  const int fd = static_cast<int>(socket);
  const int flags = fcntl(fd, F_GETFD);
  if (flags >= 0) fcntl(fd, F_SETFD, flags | FD_CLOEXEC);
}

}  // namespace twk::platform
#endif
