#pragma once
// Per-identifier frame statistics for discovery recordings: how often and how
// regularly an identifier came, its payload lengths, which bytes changed, the
// range of every byte, a few distinct payloads and any readable text.
#include <cstddef>
#include <cstdint>
#include <map>
#include <set>
#include <span>
#include <string>
#include <vector>

#include "common/clock.h"
#include "multibrand/frame.h"

namespace twk::multibrand {

struct FrameIDStats {
  uint32_t ID = 0;
  std::string IDHex;
  bool Extended = false;
  int64_t Count = 0;
  int64_t RXCount = 0;
  int64_t TXCount = 0;
  std::map<int, int64_t> DLCCounts;
  TimePoint FirstSeen{};
  TimePoint LastSeen{};
  double MinIntervalMS = 0;
  double MaxIntervalMS = 0;
  double AverageIntervalMS = 0;
  std::string ChangedByteMask;
  std::vector<uint8_t> ByteMin;
  std::vector<uint8_t> ByteMax;
  std::vector<uint8_t> ByteOR;
  std::vector<uint8_t> ByteAND;
  int32_t UniquePayloads = 0;
  bool UniquePayloadCap = false;
  std::vector<std::string> Samples;
  std::vector<std::string> ASCIIFragments;
};

inline constexpr std::size_t MaxUniquePayloads = 24;
inline constexpr std::size_t MaxASCIIFragments = 12;

// The accumulator of one identifier.
class mutableFrameStats {
 public:
  void observe(const FrameView& frame);
  FrameIDStats snapshot() const;

 private:
  friend mutableFrameStats newMutableFrameStats(const FrameView& frame);

  FrameIDStats stats_;
  std::vector<uint8_t> lastPayload_;
  TimePoint lastSeen_{};
  int64_t intervalSum_ = 0;  // nanoseconds
  int64_t intervalN_ = 0;
  std::vector<uint8_t> changedMask_;
  std::set<std::string> payloadKeys_;
  std::set<std::string> fragments_;
};

mutableFrameStats newMutableFrameStats(const FrameView& frame);

// One published record per identifier, ascending by identifier.
std::vector<FrameIDStats> sortedStats(const std::map<uint32_t, mutableFrameStats>& stats);

// The accumulators of a recording. The number of identifiers is capped so that
// a flood of distinct identifiers cannot grow memory without bound: frames of
// identifiers beyond the cap are counted, not tracked.
class FrameStatsTable {
 public:
  static constexpr std::size_t MaxTrackedIDs = 4096;

  // A frame without a time is stamped now.
  void observe(const FrameView& frame);
  void clear();
  std::size_t trackedIDs() const { return stats_.size(); }
  int64_t untrackedFrames() const { return untrackedFrames_; }
  std::vector<FrameIDStats> sorted() const { return sortedStats(stats_); }
  const std::map<uint32_t, mutableFrameStats>& accumulators() const { return stats_; }

 private:
  std::map<uint32_t, mutableFrameStats> stats_;
  int64_t untrackedFrames_ = 0;
};

// "01 0A FF"
std::string spacedHex(std::span<const uint8_t> bytes);
// The readable fragment of a payload: printable ASCII, other bytes as single
// blanks between readable runs.
std::string printableASCII(std::span<const uint8_t> bytes);

}  // namespace twk::multibrand
