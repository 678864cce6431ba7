#pragma once
// The desktop program's open connection: one shared reference stored and
// loaded atomically. A task loads it once and works with what it got; a
// connection that was closed meanwhile answers with errors, and its driver
// library stays loaded, so nothing ever calls into an unloaded library.
#include <atomic>
#include <chrono>
#include <optional>
#include <cstdint>
#include <memory>

namespace twk {

class J2534Connection;

std::shared_ptr<J2534Connection> loadActiveConnection();
void storeActiveConnection(std::shared_ptr<J2534Connection> connection);

// Closes the open connection, when there is one, and forgets it (shutdown).
void closeActiveConnection();

// 1 once a batch of frames was drained since the connection was opened.
extern std::atomic<int32_t> canActive;

// When the connection was opened (steady clock), none when not connected;
// only the lamp's five-second rule reads it.
void storeConnectedAt(std::optional<std::chrono::steady_clock::time_point> at);
std::optional<std::chrono::steady_clock::time_point> loadConnectedAt();

}  // namespace twk
