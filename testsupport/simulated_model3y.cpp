/*
 * Plays a simulated car in 10 ms steps and hands each frame to both Tesla decoders, then returns
 * the truth the car was built from, for comparison.
 */
#include "testsupport/simulated_model3y.h"

#include <mutex>
#include <vector>

#include "common/clock.h"
#include "link/frames_mutex.h"
#include "sim/tesla/model3y_vehicle.h"
#include "tesla/bms_decoder.h"
#include "tesla/vehicle_decoder.h"

namespace twk::testing {

sim::Model3YTruth driveSimulatedModel3YRecords(std::chrono::milliseconds span) {
  sim::Model3YTruth truth = sim::sampleModel3Y(96);
  sim::Model3YVehicle car(truth, now() - span);
  // Both ends count: the default 3 s makes 301 polls.
  for (sim::SimTime t{0}; t <= sim::SimTime(span); t += std::chrono::milliseconds(10)) {
    std::vector<CANFrame> batch;
    car.poll(t, batch);
    // Held for one batch at a time, so other threads can reach the records between steps.
    std::lock_guard lock(framesMu);
    for (const CANFrame& f : batch) {
      decodeTeslaBMSFrameLocked(f);
      decodeTeslaVehicleVitalsFrameLocked(f);
    }
  }
  return truth;
}

}  // namespace twk::testing
