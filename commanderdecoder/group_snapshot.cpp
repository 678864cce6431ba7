/*
 * Assembles cell-group frames into complete sets of voltages and computes their statistics. The
 * Model 3/Y search walks forward and keeps one open cycle, closed by a terminal frame or the next
 * multiplexer 0; the S/X search walks back from each possible end, newest first. Both rely on the
 * observations being in arrival order. When no set is complete, the coverage count tells how near
 * the frames came.
 */
#include "commanderdecoder/group_snapshot.h"

#include <algorithm>
#include <set>

#include "common/time_difference.h"

namespace twk::commanderdecoder {
namespace {

// The millisecond stamps may come from a read-session file, anywhere on 64
// bits: their differences saturate (saturatingSub) instead of overflowing.

bool plausibleCell(double v) { return v >= 1.5 && v <= 5.0; }

using Cycle = std::map<int, brickMuxObservation>;  // multiplexer -> its latest observation

// A cycle closed on multiplexer `last`; a terminal frame carries `terminal`
// voltages of its multiplexer, otherwise every multiplexer carries three.
bool tryComplete(const Cycle& cycle, int last, int terminal, int64_t at, int64_t start, GroupSnapshot& out) {
  if (last < 31) return false;
  // Last multiplexer 32 with one terminal voltage gives 96 + 1 = 97 groups; 36 with three gives
  // 111, the most allowed.
  const int groups = 3 * last + (terminal >= 1 ? terminal : 3);
  if (groups < 96 || groups > 111) return false;
  std::vector<double> voltages;
  voltages.reserve(static_cast<std::size_t>(groups));
  for (int j = 0; j <= last; ++j) {
    const auto it = cycle.find(j);
    // A failure leaves out untouched, so a cycle completed earlier survives a later broken one.
    if (it == cycle.end()) return false;
    const int count = (j == last && terminal >= 1) ? terminal : 3;
    for (int k = 0; k < count; ++k) {
      const auto v = it->second.vals.find(3 * j + k + 1);
      if (v == it->second.vals.end() || !plausibleCell(v->second)) return false;
      voltages.push_back(v->second);
    }
  }
  out = {std::move(voltages), last + 1, saturatingSub(at, start), true};
  return true;
}

int highestContiguousMux(const Cycle& cycle) {
  int m = -1;
  while (cycle.count(m + 1)) ++m;
  return m;
}

}  // namespace

GroupSnapshot findCompleteGroupSnapshot(const std::vector<brickMuxObservation>& obs, int64_t windowMS) {
  GroupSnapshot best;
  // Multiplexers 0 to 31 are the least a cycle needs, so fewer observations cannot hold one.
  if (obs.size() < 32) return best;
  Cycle cycle;
  int64_t start = 0;
  for (const brickMuxObservation& o : obs) {
    if (o.mux == 0) {
      // The map is ordered, so its last key is the highest multiplexer heard. This must run before
      // the clear, and the span it stores reaches to the new multiplexer 0.
      if (!cycle.empty()) tryComplete(cycle, cycle.rbegin()->first, 0, o.tms, start, best);
      cycle.clear();
      start = o.tms;
    }
    // A start of 0 stands for no cycle begun, as after a terminal frame.
    if (start == 0) start = o.tms;
    // The open cycle is thrown away, and this observation begins the next one.
    if (saturatingSub(o.tms, start) > windowMS) {
      cycle.clear();
      start = o.tms;
    }
    // A repeated multiplexer replaces its earlier observation.
    cycle[o.mux] = o;
    if (o.terminalCount > 0) {
      tryComplete(cycle, o.mux, o.terminalCount, o.tms, start, best);
      cycle.clear();
      start = 0;
    }
  }
  // A compacted list holds every multiplexer once and no following multiplexer
  // 0, so its cycle is still open here. Taking it as far as it is contiguous
  // gives the whole pack; it must never replace a cycle that closed properly.
  if (!best.found) {
    const int last = highestContiguousMux(cycle);
    if (last >= 31) tryComplete(cycle, last, 0, obs.back().tms, start, best);
  }
  return best;
}

GroupSnapshot findCompleteSXSnapshot(const std::vector<brickMuxObservation>& obs, int64_t windowMS) {
  GroupSnapshot out;
  if (obs.size() < 24) return out;
  // The first complete set found is also the latest one, so the search can return at once.
  for (std::size_t end = obs.size(); end-- > 0;) {
    std::map<int, const brickMuxObservation*> kept;
    int64_t earliest = obs[end].tms;
    for (std::size_t i = end + 1; i-- > 0;) {
      if (saturatingSub(obs[end].tms, obs[i].tms) > windowMS) break;
      // Walking backward, emplace keeps the newest observation of a multiplexer and ignores older
      // ones. Only kept observations move the start of the span.
      if (kept.emplace(obs[i].mux, &obs[i]).second && obs[i].tms < earliest) earliest = obs[i].tms;
      if (kept.size() == 24) break;
    }
    if (kept.size() < 24) continue;
    bool complete = true;
    std::vector<double> voltages;
    voltages.reserve(96);
    // Having 24 distinct multiplexers is not enough; they must be exactly 0 to 23, each with its
    // four groups.
    for (int l = 0; l < 24 && complete; ++l) {
      const auto it = kept.find(l);
      if (it == kept.end()) {
        complete = false;
        break;
      }
      for (int k = 0; k < 4; ++k) {
        const auto v = it->second->vals.find(4 * l + k + 1);
        if (v == it->second->vals.end()) {
          complete = false;
          break;
        }
        voltages.push_back(v->second);
      }
    }
    if (!complete) continue;
    out = {std::move(voltages), 24, saturatingSub(obs[end].tms, earliest), true};
    return out;
  }
  return out;
}

// Takes every observation as the end of a window and counts the distinct multiplexers back from
// it, so the cost can grow with the square of the list.
int maxMuxCoverage(const std::vector<brickMuxObservation>& obs, int64_t windowMS) {
  int best = 0;
  for (std::size_t i = 0; i < obs.size(); ++i) {
    std::set<int> muxes;
    for (std::size_t j = i + 1; j-- > 0;) {
      if (saturatingSub(obs[i].tms, obs[j].tms) > windowMS) break;
      muxes.insert(obs[j].mux);
    }
    best = std::max(best, static_cast<int>(muxes.size()));
  }
  return best;
}

void setGroupStats(DecodeResult& r, const std::vector<double>& voltages, int muxCount, int64_t spanMS) {
  // Both starting values lie outside the accepted 1.5 to 5 V, so the first voltage sets minimum
  // and maximum. The strict comparisons keep the lowest group number on ties.
  double lowest = 99, highest = 0;
  for (std::size_t i = 0; i < voltages.size(); ++i) {
    const int group = static_cast<int>(i) + 1;
    if (voltages[i] < lowest) {
      lowest = voltages[i];
      r.MinGroupV = voltages[i];
      r.MinGroup = group;
    }
    if (voltages[i] > highest) {
      highest = voltages[i];
      r.MaxGroupV = voltages[i];
      r.MaxGroup = group;
    }
  }
  r.DeltaMV = (r.MaxGroupV - r.MinGroupV) * 1000;
  r.ValidGroups = static_cast<int>(voltages.size());
  r.GroupMuxCount = muxCount;
  r.GroupCycleMS = spanMS;
  r.GroupVoltages = voltages;
  r.HaveGroups = true;
}

}  // namespace twk::commanderdecoder
