// Cell-group voltages: 0x401 of a Model 3/Y (three groups per multiplexer) and
// 0x6F2 of a legacy S/X (four per multiplexer), the pass bookkeeping and the
// committed snapshot that the battery page and the reports use.
#include <algorithm>

#include "tesla/bms_decoder.h"
#include "tesla/bms_values.h"
#include "tesla/frame_fields.h"

namespace twk {
namespace {

using namespace tesla;

// Takes a zero-based index that the caller has kept within the arrays, and a voltage it has
// already range-checked.
void storeGroupVoltage(int n, double v, TimePoint t, TeslaBMSState& s, TeslaBMSPublisher& pub) {
  const auto i = static_cast<std::size_t>(n);
  s.brickVoltages[i] = v;
  s.brickSeen[i] = t;
  // Only grows here; a commit sets it to the count of the finished pass.
  s.brickCount = std::max(s.brickCount, n + 1);
  // The committed snapshot follows the newest values of its groups between commits.
  if (s.brickCommittedCount > n) {
    s.brickCommittedVoltages[i] = v;
    s.brickCommittedSeen[i] = t;
  }
  pub.group(n, v);
}

void clear3YBrickSequenceLocked(TeslaBMSState& s) { s.brickSequenceSeen.fill(false); }

// True when the multiplexers 0 to maxMux have all arrived in this pass; one lost frame makes the
// pass unusable for a commit.
bool all3YMuxSeenLocked(const TeslaBMSState& s, int maxMux) {
  for (int m = 0; m <= maxMux; ++m) {
    if (!s.brickSequenceSeen[static_cast<std::size_t>(m)]) return false;
  }
  return true;
}

void clearSXBrickSequenceLocked(TeslaBMSState& s) {
  s.sxSequenceSeen.fill(false);
  s.sxSequenceStarted = false;
}

bool allSXMuxSeenLocked(const TeslaBMSState& s) {
  return std::all_of(s.sxSequenceSeen.begin(), s.sxSequenceSeen.end(), [](bool b) { return b; });
}

// 1.5..5.0 V inclusive.
bool validGroupVoltage(double v) { return v >= 1.5 && v <= 5.0; }

}  // namespace

// Checks every group before it writes anything, so a refused commit leaves the earlier snapshot
// whole.
bool commitBrickSnapshotLocked(int count, TimePoint time, const TeslaDecodeContext& ctx) {
  TeslaBMSState& s = ctx.bms;
  if (count < 96 || count > 198 || count > kTeslaGroupSlots) return false;
  for (int n = 0; n < count; ++n) {
    const auto i = static_cast<std::size_t>(n);
    if (!validGroupVoltage(s.brickVoltages[i]) || isZeroTime(s.brickSeen[i])) return false;
  }
  // Cleared first, so that a smaller count leaves no old groups behind the new end.
  s.brickCommittedVoltages.fill(0);
  s.brickCommittedSeen.fill(TimePoint{});
  std::copy_n(s.brickVoltages.begin(), count, s.brickCommittedVoltages.begin());
  std::copy_n(s.brickSeen.begin(), count, s.brickCommittedSeen.begin());
  s.brickCommittedCount = count;
  s.brickCommittedAt = time;
  s.brickStableCount = count;
  s.brickCount = count;
  TeslaBMSPublisher pub(ctx.values, time);
  pub(TeslaBMSValue::GroupCount, count);
  return true;
}

// Keeps one odd pass from changing the pack size. With 108 committed, 106 has to come three times
// in a row; a 107 between them starts the count again at 1, and a 108 clears it.
bool considerBrickSnapshotLocked(int count, TimePoint time, const TeslaDecodeContext& ctx) {
  TeslaBMSState& s = ctx.bms;
  if (count < 90 || count > 198) return false;
  // The first count and an unchanged one need no confirmation.
  if (s.brickCommittedCount == 0 || count == s.brickCommittedCount) {
    s.brickCountCandidate = 0;
    s.brickCountCandidateHits = 0;
    return commitBrickSnapshotLocked(count, time, ctx);
  }
  if (count == s.brickCountCandidate) {
    ++s.brickCountCandidateHits;
    if (s.brickCountCandidateHits >= 3) {
      s.brickCountCandidate = 0;
      s.brickCountCandidateHits = 0;
      return commitBrickSnapshotLocked(count, time, ctx);
    }
    return false;
  }
  s.brickCountCandidate = count;
  s.brickCountCandidateHits = 1;
  return false;
}

// Stores the voltages of each accepted frame, and separately tracks whether a pass from
// multiplexer 0 is complete. A pass ends at a frame with fewer than three groups or, when all are
// full, at the next multiplexer 0.
void decodeTesla401FrameLocked(const CANFrame& frame, const TeslaDecodeContext& ctx) {
  const FrameData& d = frame.Data;
  if (d.size() < 8) return;
  TeslaBMSState& s = ctx.bms;
  const int m = d[0];
  if (m > 36) return;
  const uint8_t status = d[1];
  s.brickFlags[static_cast<std::size_t>(m)] = status;
  int k;
  // The status gives the number of groups in the frame; with another value the frame changes
  // neither platform nor pass.
  switch (status) {
    case 2: k = 1; break;
    case 10: k = 2; break;
    case 42: k = 3; break;
    default: return;
  }
  setTeslaPlatformLocked("3Y", "0x401", ctx);
  ctx.rx401.fetch_add(1, std::memory_order_relaxed);

  if (m != 0) {
    // Frames before the first multiplexer 0 belong to a pass joined midway and do not count
    // towards one.
    if (s.brickSequenceStarted) {
      s.brickSequenceSeen[static_cast<std::size_t>(m)] = true;
      s.brickSequenceMaxMux = std::max(s.brickSequenceMaxMux, m);
    }
    s.brickLastMux = m;
  } else {
    const int maxMux = s.brickSequenceMaxMux;
    if (s.brickSequenceStarted && maxMux >= 29 && maxMux <= 36 && all3YMuxSeenLocked(s, maxMux)) {
      // Runs before this frame's voltages are stored, so the snapshot holds the finished pass:
      // highest multiplexer 31 gives 3 * 31 + 3 = 96 groups.
      considerBrickSnapshotLocked(3 * maxMux + 3, frame.Time, ctx);
    }
    clear3YBrickSequenceLocked(s);
    s.brickSequenceStarted = true;
    s.brickSequenceSeen[0] = true;
    s.brickSequenceMaxMux = 0;
    s.brickLastMux = 0;
  }

  TeslaBMSPublisher pub(ctx.values, frame.Time);
  for (int i = 0; i < k; ++i) {
    const int n = 3 * m + i;
    if (n >= kTeslaGroupSlots) continue;
    const uint32_t raw = u16(d, 2 + 2 * i);
    if (raw < 15000 || raw > 50000) continue;  // 1.5..5.0 V at 0.0001 V per bit
    // Raw 37000 gives 3.7 V.
    storeGroupVoltage(n, scaled(raw, 1, 10000), frame.Time, s, pub);
  }

  // Stands after the loop because the commit needs this frame's groups. Multiplexer 35 with one
  // group gives 3 * 35 + 1 = 106.
  if ((status == 2 || status == 10) && s.brickSequenceStarted) {
    const int total = 3 * m + k;
    if (total >= 96 && total <= 198 && all3YMuxSeenLocked(s, m)) considerBrickSnapshotLocked(total, frame.Time, ctx);
    clear3YBrickSequenceLocked(s);
    s.brickSequenceMaxMux = 0;
    s.brickLastMux = -1;
    s.brickSequenceStarted = false;
  }
}

void decodeTesla6F2FrameLocked(const CANFrame& frame, const TeslaDecodeContext& ctx) {
  const FrameData& d = frame.Data;
  if (d.size() < 8) return;
  TeslaBMSState& s = ctx.bms;
  ctx.rx6F2.fetch_add(1, std::memory_order_relaxed);
  const int m = d[0];
  if (m > 23) return;
  // A multiplexer 0 starts a new pass even when the last one was not finished.
  if (m == 0) {
    s.sxSequenceSeen.fill(false);
    s.sxSequenceStarted = true;
  }
  if (s.sxSequenceStarted) s.sxSequenceSeen[static_cast<std::size_t>(m)] = true;
  TeslaBMSPublisher pub(ctx.values, frame.Time);
  bool anyValid = false;
  for (int j = 0; j < 4; ++j) {
    // Four 14-bit fields follow the multiplexer byte, the last at bits 50 to 63. Raw 12000 times
    // 305 is 3660000 microvolts, or 3.66 V.
    const int64_t raw = static_cast<int64_t>(bits(d, 8 + 14 * j, 14));
    if (raw * 305 < 1500000 || raw * 305 > 5000000) continue;  // 1.5..5.0 V at 0.000305 V per bit
    storeGroupVoltage(4 * m + j, scaled(raw, 305, 1000000), frame.Time, s, pub);
    anyValid = true;
  }
  // Only a frame that carries S/X cell groups tells the platform.
  if (anyValid) setTeslaPlatformLocked("SX", "0x6F2", ctx);
  // Multiplexer 23 holds groups 92 to 95 and closes the pass, complete or not; only a complete one
  // is offered.
  if (m == 23) {
    if (s.sxSequenceStarted && allSXMuxSeenLocked(s)) considerBrickSnapshotLocked(96, frame.Time, ctx);
    clearSXBrickSequenceLocked(s);
  }
}

}  // namespace twk
