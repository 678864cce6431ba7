#pragma once
// Complete cell-group cycles out of the accepted cell-group frames of one bus.
#include <cstdint>
#include <map>
#include <vector>

#include "commanderdecoder/frame.h"

namespace twk::commanderdecoder {

inline constexpr int64_t kGroupWindowMS = 15000;

// One accepted frame of cell-group voltages.
struct brickMuxObservation {
  int64_t tms = 0;
  int mux = 0;
  std::map<int, double> vals;  // 1-based group number -> volts
  int terminalCount = 0;       // Model 3/Y: voltages of a frame that closes a cycle
};

struct GroupSnapshot {
  std::vector<double> voltages;  // group 1 first
  int muxCount = 0;
  int64_t spanMS = 0;
  bool found = false;
};

// Model 3/Y: multiplexers 0 to L (31 to 36) of 0x401, 96 to 111 groups. The
// last cycle that completes wins; a cycle still open at the end of the walk
// counts only when none completed, up to its highest contiguous multiplexer.
GroupSnapshot findCompleteGroupSnapshot(const std::vector<brickMuxObservation>& obs, int64_t windowMS);

// Legacy S/X: multiplexers 0 to 23 of 0x6F2 within the window, 96 groups.
GroupSnapshot findCompleteSXSnapshot(const std::vector<brickMuxObservation>& obs, int64_t windowMS);

// The largest number of distinct multiplexers heard within the window.
int maxMuxCoverage(const std::vector<brickMuxObservation>& obs, int64_t windowMS);

// Fills the group fields of a result from a found cycle.
void setGroupStats(DecodeResult& r, const std::vector<double>& voltages, int muxCount, int64_t spanMS);

}  // namespace twk::commanderdecoder
