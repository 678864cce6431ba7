#pragma once
// The JSON texts of the library's records, as saved files hold them: keys in
// field order, times in RFC 3339 with the zone offset, byte lists in Base64,
// "<", ">" and "&" escaped as \u003c, \u003e and \u0026.
#include <string>

#include "multibrand/discovery.h"
#include "multibrand/frame.h"
#include "multibrand/snapshot.h"
#include "multibrand/zoe_probe_detector.h"

namespace twk::multibrand {

// Indented by two spaces per level, no line break after the closing brace.
std::string SnapshotJSON(const BatterySnapshot& snapshot);
std::string FrameJSON(const Frame& frame);
std::string FrameIDStatsJSON(const FrameIDStats& stats);
std::string ZoeDetectionJSON(const ZoeDetection& detection);

}  // namespace twk::multibrand
