/*
 * Polls on the calling thread: each round drains first and asks done() after, so the condition
 * sees the frames just handled.
 */
#include "testsupport/frame_drain.h"

#include <thread>

#include "vehicle/frame_queue.h"

namespace twk::testing {

bool drainFramesUntil(const std::function<bool()>& done, std::chrono::milliseconds limit) {
  const auto until = std::chrono::steady_clock::now() + limit;
  while (std::chrono::steady_clock::now() < until) {
    drainPendingFrames();
    if (done()) return true;
    std::this_thread::yield();
  }
  // One more round after the deadline, so even a zero limit drains and asks once.
  drainPendingFrames();
  return done();
}

}  // namespace twk::testing
