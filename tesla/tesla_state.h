#pragma once

namespace twk {

// Replaces the per-identifier frame-count map of the BMS state with a new empty one.
void resetTeslaFrameCountMap();

}  // namespace twk
