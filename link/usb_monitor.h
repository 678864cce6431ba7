#pragma once
// The USB presence monitor and its shared state.
#include <mutex>
#include <optional>

#include "common/sync.h"

namespace twk {

struct UsbState {
  std::mutex mu;                          // guards the fields below
  std::optional<StopSignal> monitorStop;  // closed to stop the monitor task
};

extern UsbState usbState;

// The monitor task: queries at once, then 1.5 s after each query ends, until stopped.
void monitorUSBLoop(StopSignal stop);

}  // namespace twk
