#pragma once
// The controls the Tesla platform decides over.

namespace twk {

// Window thread, every tick: enables the controls the Tesla platform supports.
void updatePlatformAvailabilityUI();

}  // namespace twk
