/*
 * Resets state that outlives a single test, so one test's leftovers do not reach the next.
 */
#include "testsupport/live_session.h"

#include "link/active_connection.h"
#include "tesla/tesla_state.h"
#include "vehicle/frame_queue.h"

namespace twk::testing {

void clearLiveSession() {
  resetTeslaBMSState();
  resetVehicleVitalsState();
  clearFrames();
  canActive.store(0);
}

}  // namespace twk::testing
