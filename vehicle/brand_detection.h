#pragma once
// The brand detections: the automatic one (its record is the workspace's)
// and the passive BMW i3 one.
#include <cstdint>
#include <mutex>
#include <set>

#include "app/services/brand_auto_detection.h"

namespace twk {

// The passive BMW i3 detection: the signature identifiers seen while detection runs.
struct BMWi3Detection {
  std::mutex mu;  // guards the set
  std::set<uint32_t> signatureIDs;
};

extern BMWi3Detection bmwI3Detection;

}  // namespace twk
