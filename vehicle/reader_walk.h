#pragma once
// The walk every reader task makes over one of its fixed lists.
#include <chrono>
#include <functional>
#include <memory>
#include <mutex>
#include <span>

#include "link/active_connection.h"
#include "vehicle/brand_reader.h"
#include "vehicle/runtime.h"
#include "vehicle/vehicle_profile.h"

namespace twk {

// The decoder reference taken under the runtime's read lock.
template <class Decoder>
std::shared_ptr<Decoder> runtimeDecoder(std::shared_ptr<Decoder> VehicleRuntime::*field) {
  std::shared_lock lock(vehicleRuntime.runtimeMu);
  return vehicleRuntime.*field;
}

struct WalkSpec {
  int profile = 0;                     // the walk stops when the effective profile is another
  bool guarded = true;                 // false: a full read, on no task, checks neither profile nor connection
  std::chrono::milliseconds timeout{};
  std::chrono::milliseconds pauseAfterEach{0};
};

// Queries each item in order and hands each reply to apply; false when the
// walk stopped early (profile, connection or stop). applied counts true results.
inline bool walkRequests(BrandReader& reader, const std::shared_ptr<J2534Connection>& connection,
                         std::span<const ReadRequest> items, const WalkSpec& spec,
                         const std::function<bool(const ReadRequest&, const std::vector<uint8_t>&)>& apply,
                         int* applied = nullptr) {
  for (const ReadRequest& item : items) {
    if (spec.guarded && (currentVehicleProfileMode() != spec.profile || loadActiveConnection() != connection)) return false;
    auto [reply, err] = reader.query(connection, item, spec.timeout);
    if (!err && apply(item, reply) && applied) ++*applied;
    if (reader.stopRequested()) return false;
    if (spec.pauseAfterEach.count() > 0 && !reader.pause(spec.pauseAfterEach)) return false;
  }
  return true;
}

}  // namespace twk
