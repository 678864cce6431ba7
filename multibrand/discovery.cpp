/*
 * Gathers statistics per identifier as frames arrive and hands out copies on request. The table
 * stamps a frame, finds or creates its accumulator and passes the frame on; the accumulator
 * updates its running figures, comparing with the previous payload before replacing it. Average
 * interval and mask text are derived only when a copy is made. Nothing here locks, so calls from
 * several threads need a lock outside.
 */
#include "multibrand/discovery.h"

#include <fmt/format.h>

#include <algorithm>
#include <chrono>
#include <cstdint>

#include "common/time_difference.h"

namespace twk::multibrand {
namespace {

// Upper-case hexadecimal digits, with the separator between bytes when one is given.
std::string hexDigits(std::span<const uint8_t> bytes, const char* separator) {
  static const char* kDigits = "0123456789ABCDEF";
  std::string out;
  out.reserve(bytes.size() * 3);
  for (std::size_t i = 0; i < bytes.size(); ++i) {
    if (i && separator) out += separator;
    out += kDigits[bytes[i] >> 4];
    out += kDigits[bytes[i] & 0x0F];
  }
  return out;
}

}  // namespace

mutableFrameStats newMutableFrameStats(const FrameView& frame) {
  mutableFrameStats m;
  m.stats_.ID = frame.ID;
  m.stats_.Extended = frame.Extended;
  m.stats_.IDHex = fmt::format("0x{:X}", frame.ID);
  return m;
}

void mutableFrameStats::observe(const FrameView& frame) {
  FrameIDStats& s = stats_;
  const TimePoint t = frame.Time;
  const std::span<const uint8_t> d = frame.Data;
  if (s.Count > 0) {
    // A frame without a time, or one older than its predecessor, adds no interval, yet its time
    // still replaces lastSeen_.
    if (!isZeroTime(lastSeen_) && !isZeroTime(t)) {
      const int64_t gap = timeBetween(lastSeen_, t).count();
      if (gap >= 0) {
        const double ms = static_cast<double>(gap) / 1'000'000;
        // The minimum starts at 0, so the first gap has to be taken unconditionally.
        if (intervalN_ == 0 || ms < s.MinIntervalMS) s.MinIntervalMS = ms;
        if (ms > s.MaxIntervalMS) s.MaxIntervalMS = ms;
        intervalSum_ = saturatingAdd(intervalSum_, gap);  // the sum of gaps centuries long stops at its end
        intervalN_ += 1;
      }
    }
  } else {
    s.FirstSeen = t;
    s.ByteMin.assign(d.begin(), d.end());
    s.ByteMax = s.ByteOR = s.ByteAND = s.ByteMin;
    changedMask_.assign(d.size(), 0);
  }
  s.Count += 1;
  if (frame.Direction.isTXAnyCase()) {
    s.TXCount += 1;
  } else {
    s.RXCount += 1;
  }
  s.DLCCounts[static_cast<int>(d.size())] += 1;
  s.LastSeen = t;
  lastSeen_ = t;
  // A longer payload adds bytes with neutral starts, 0xFF for minimum and AND, 0 for maximum and
  // OR, so a first 0x3C becomes all four.
  if (d.size() > s.ByteMin.size()) {
    s.ByteMin.resize(d.size(), 0xFF);
    s.ByteAND.resize(d.size(), 0xFF);
    s.ByteMax.resize(d.size(), 0);
    s.ByteOR.resize(d.size(), 0);
  }
  if (d.size() > changedMask_.size()) changedMask_.resize(d.size(), 0);
  for (std::size_t i = 0; i < d.size(); ++i) {
    if (i < lastPayload_.size() && d[i] != lastPayload_[i]) changedMask_[i] = 1;
    s.ByteMin[i] = std::min(s.ByteMin[i], d[i]);
    s.ByteMax[i] = std::max(s.ByteMax[i], d[i]);
    s.ByteOR[i] |= d[i];
    s.ByteAND[i] &= d[i];
  }
  // A change of length marks every position as changed, even bytes that kept their value. Count
  // already includes this frame, so the test spares the first one, which has no predecessor.
  if (d.size() != lastPayload_.size() && s.Count > 1) std::fill(changedMask_.begin(), changedMask_.end(), 1);
  lastPayload_.assign(d.begin(), d.end());

  std::string key = hexDigits(d, nullptr);
  // With 24 payloads kept, a known one still matches; the flag rises only at a 25th distinct one.
  if (!payloadKeys_.count(key)) {
    if (payloadKeys_.size() < MaxUniquePayloads) {
      payloadKeys_.insert(std::move(key));
      s.Samples.push_back(spacedHex(d));
    } else {
      s.UniquePayloadCap = true;
    }
  }
  std::string fragment = printableASCII(d);
  if (fragment.size() >= 3 && !fragments_.count(fragment) && fragments_.size() < MaxASCIIFragments) {
    s.ASCIIFragments.push_back(fragment);
    fragments_.insert(std::move(fragment));
  }
}

FrameIDStats mutableFrameStats::snapshot() const {
  FrameIDStats out = stats_;
  out.UniquePayloads = static_cast<int32_t>(payloadKeys_.size());
  // Gaps of 10 and 30 ms sum to 40,000,000 ns and average 20 ms.
  out.AverageIntervalMS = intervalN_ > 0 ? static_cast<double>(intervalSum_) / 1'000'000 / static_cast<double>(intervalN_) : 0;
  out.ChangedByteMask.clear();
  for (uint8_t changed : changedMask_) out.ChangedByteMask += changed ? '1' : '0';
  return out;
}

std::vector<FrameIDStats> sortedStats(const std::map<uint32_t, mutableFrameStats>& stats) {
  std::vector<FrameIDStats> out;
  out.reserve(stats.size());
  // The map walks its keys in ascending order, so no sort is needed.
  for (const auto& [id, m] : stats) out.push_back(m.snapshot());
  return out;
}

void FrameStatsTable::observe(const FrameView& given) {
  FrameView frame = given;
  if (isZeroTime(frame.Time)) frame.Time = now();
  auto it = stats_.find(frame.ID);
  if (it == stats_.end()) {
    // The cap turns away new identifiers only; known ones are still updated.
    if (stats_.size() >= MaxTrackedIDs) {
      untrackedFrames_ += 1;
      return;
    }
    it = stats_.emplace(frame.ID, newMutableFrameStats(frame)).first;
  }
  it->second.observe(frame);
}

void FrameStatsTable::clear() {
  stats_.clear();
  untrackedFrames_ = 0;
}

std::string spacedHex(std::span<const uint8_t> bytes) { return hexDigits(bytes, " "); }

std::string printableASCII(std::span<const uint8_t> bytes) {
  std::string raw;
  // From bytes 00 41 00 00 42 00 the leading one is dropped and the other zeros turn into blanks.
  // The second loop then merges runs of blanks, real ones included, and the trim leaves "A B".
  for (uint8_t b : bytes) {
    if (b >= 32 && b <= 126) {
      raw += static_cast<char>(b);
    } else if (!raw.empty()) {
      raw += ' ';
    }
  }
  std::string out;
  for (char c : raw) {
    if (c == ' ' && (out.empty() || out.back() == ' ')) continue;
    out += c;
  }
  while (!out.empty() && out.back() == ' ') out.pop_back();
  return out;
}

}  // namespace twk::multibrand
