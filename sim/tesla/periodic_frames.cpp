/*
 * Works out which messages of each entry have fallen due since the last poll and hands them over
 * in time order. An entry keeps its next due time and multiplexer position between polls, so
 * frames missed in a long gap are still made, each stamped with its own due time rather than the
 * poll's.
 */
#include "sim/tesla/periodic_frames.h"

#include <algorithm>
#include <tuple>

namespace twk::sim {

void PeriodicFrames::add(uint32_t id, SimTime period, SimTime phase, std::vector<int> muxes, Encode encode,
                         Active active) {
  if (muxes.empty()) muxes.push_back(0);
  entries_.push_back(Entry{id, period, phase, std::move(muxes), 0, std::move(encode), std::move(active)});
}

void PeriodicFrames::poll(SimTime now, TimePoint base, std::vector<CANFrame>& out) {
  struct Due {
    SimTime at;
    std::size_t entry;
    CANFrame frame;
  };
  std::vector<Due> due;
  for (std::size_t i = 0; i < entries_.size(); ++i) {
    Entry& e = entries_[i];
    // The period must be positive or this loop cannot end. With next at 0, a period of 100 ms and
    // now at 250 ms, it handles 0, 100 and 200 and leaves next at 300.
    for (; e.next <= now; e.next += e.period) {
      if (e.active && !e.active(e.next)) {
        e.muxIndex = 0;
        continue;
      }
      CANFrame f;
      f.ID = e.id;
      f.Data = e.encode(e.muxes[e.muxIndex]);
      f.Time = base + std::chrono::duration_cast<Clock::duration>(e.next);
      f.Timestamp = static_cast<uint32_t>(e.next.count());
      e.muxIndex = (e.muxIndex + 1) % e.muxes.size();
      due.push_back({e.next, i, f});
    }
  }
  std::stable_sort(due.begin(), due.end(), [](const Due& a, const Due& b) {
    return std::tie(a.at, a.entry) < std::tie(b.at, b.entry);
  });
  for (Due& d : due) out.push_back(d.frame);
}

}  // namespace twk::sim
