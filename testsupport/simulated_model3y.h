#pragma once
// The simulated Model 3/Y's traffic fed through the Tesla decoders into the
// process-wide records, as the drain would after a few seconds of listening.
#include <chrono>

#include "sim/tesla/tesla_truth.h"

namespace twk::testing {

// Feeds `span` of the car's frames, timed so that the last one is about now.
sim::Model3YTruth driveSimulatedModel3YRecords(std::chrono::milliseconds span = std::chrono::seconds(3));

}  // namespace twk::testing
