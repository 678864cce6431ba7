#pragma once
// The window thread's part for tests that run the frame road without a window:
// drains the pending frames until done() or the deadline.
#include <chrono>
#include <functional>

namespace twk::testing {

bool drainFramesUntil(const std::function<bool()>& done, std::chrono::milliseconds limit);

}  // namespace twk::testing
