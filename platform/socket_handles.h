#pragma once
// Sockets of the agent's listeners stay out of every child process.
#include <cstdint>

namespace twk::platform {

// Marks an open socket (its native handle) as not inherited by child processes.
void keepSocketFromChildren(std::uintptr_t socket);

}  // namespace twk::platform
