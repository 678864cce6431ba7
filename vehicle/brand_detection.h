#pragma once
// The brand detections: the automatic one (its record is the workspace's)
// and the passive BMW i3 one.
#include <cstdint>
#include <mutex>
#include <set>

#include "services/brand_auto_detection.h"

namespace twk {

// The passive BMW i3 detection: the 0x112 frames and the other signature
// identifiers seen while detection runs.
struct BMWi3Detection {
  std::mutex mu;  // guards the fields below
  int count112 = 0;
  std::set<uint32_t> signatureIDs;
};

extern BMWi3Detection bmwI3Detection;

}  // namespace twk
