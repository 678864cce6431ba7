#pragma once
// A private set of the records the Tesla decoders change, for tests and
// benchmarks, with small helpers to feed frames and read the results.
#include <atomic>
#include <chrono>
#include <cstdint>
#include <initializer_list>
#include <mutex>
#include <string>
#include <string_view>

#include "common/can_frame.h"
#include "link/decoded_values.h"
#include "link/frames_mutex.h"
#include "tesla/tesla_state.h"

namespace twk::testing {

// A fixed, non-zero moment so that frame times are never the zero time.
inline TimePoint rigTime(std::chrono::milliseconds offset = {}) {
  return TimePoint(std::chrono::seconds(1'700'000'000)) + offset;
}

inline CANFrame makeFrame(uint32_t id, std::initializer_list<uint8_t> bytes, TimePoint time = rigTime()) {
  CANFrame f;
  f.ID = id;
  f.Time = time;
  f.Data = FrameData(bytes);
  return f;
}

struct TeslaRig {
  TeslaBMSState bms;
  VehicleVitalsState vitals;
  DecodedValues values;
  std::atomic<uint64_t> rx333{0}, rx401{0}, rx6F2{0};

  TeslaDecodeContext ctx() { return {bms, vitals, values, rx333, rx401, rx6F2}; }

  const DecodedValue* hv(std::string_view name) const { return values.find("Bateria HV", name); }
  const DecodedValue* alert(std::string_view name) const { return values.find("Alerty / DTC", name); }
};

// The car type the vehicle decoder found so far.
inline std::string decodedCarType() {
  std::lock_guard lock(framesMu);
  return vehicleVitals.carType;
}

// The cell groups of the last committed BMS snapshot.
inline int committedGroups() {
  std::lock_guard lock(teslaBMS.mu);
  return teslaBMS.brickCommittedCount;
}

}  // namespace twk::testing
