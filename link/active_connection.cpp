/*
 * Keeps the shared connection and its opening time in two separate atomics, so storing or clearing
 * one leaves the other as it was.
 */
#include "link/active_connection.h"

#include <algorithm>

#include "link/j2534_connection.h"

namespace twk {

namespace {
std::atomic<std::shared_ptr<J2534Connection>> activeConnection;
std::atomic<int64_t> connectedAtNanos{0};  // 0: none
}  // namespace

std::atomic<int32_t> canActive{0};

std::shared_ptr<J2534Connection> loadActiveConnection() { return activeConnection.load(); }

void storeActiveConnection(std::shared_ptr<J2534Connection> connection) { activeConnection.store(std::move(connection)); }

void storeConnectedAt(std::optional<std::chrono::steady_clock::time_point> at) {
  // A count of 0 stands for no connection, so a real time is raised to at least 1.
  connectedAtNanos.store(at ? std::max<int64_t>(1, at->time_since_epoch().count()) : 0);
}

std::optional<std::chrono::steady_clock::time_point> loadConnectedAt() {
  const int64_t n = connectedAtNanos.load();
  if (n == 0) return std::nullopt;
  return std::chrono::steady_clock::time_point(std::chrono::steady_clock::duration(n));
}

void closeActiveConnection() {
  // The exchange empties the slot before closing, so of two simultaneous calls only one gets the
  // connection.
  if (auto c = activeConnection.exchange(nullptr)) (void)c->Close();
}

}  // namespace twk
