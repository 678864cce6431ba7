/*
 * Turns schedules into CAN frames: poll emits what is due by now and moves each schedule on, and
 * nextDue gives the earliest time still pending.
 */
#include "sim/broadcast_node.h"

#include <array>

namespace twk::sim {

BroadcastNode::BroadcastNode(std::vector<BroadcastFrame> frames) {
  for (auto& f : frames) {
    // One empty payload keeps the modulo in poll from dividing by zero.
    if (f.payloads.empty()) f.payloads.emplace_back();
    // Without a limit, a period of zero would never carry next past now, and the loop in poll
    // would not end.
    if (f.period.count() <= 0) f.count = 1;
    Schedule s{std::move(f)};
    s.next = s.frame.offset;
    schedules_.push_back(std::move(s));
  }
}

bool BroadcastNode::Schedule::finished() const { return frame.count != 0 && sent >= frame.count; }

void BroadcastNode::poll(SimTime now, std::vector<CANFrame>& out) {
  for (auto& s : schedules_) {
    // A late poll catches up: offset 0, period 10, polled at 35 gives four frames.
    while (!s.finished() && s.next <= now) {
      const FrameData& payload = s.frame.payloads[s.sent % s.frame.payloads.size()];
      std::array<uint8_t, FrameData::kCapacity> bytes{};
      std::copy(payload.begin(), payload.end(), bytes.begin());
      std::size_t size = payload.size();
      if (s.frame.counterByte) {
        const std::size_t at = *s.frame.counterByte;
        if (at < bytes.size()) {
          bytes[at] = static_cast<uint8_t>(s.sent & 0xFF);
          // A counter past the payload's end lengthens the frame, with zeros between.
          size = std::max(size, at + 1);
        }
      }
      CANFrame f;
      f.ID = s.frame.id;
      f.Extended = s.frame.extended;
      f.Data.assign(std::span<const uint8_t>(bytes.data(), size));
      out.push_back(f);
      ++s.sent;
      s.next += s.frame.period;
    }
  }
}

std::optional<SimTime> BroadcastNode::nextDue(SimTime) const {
  std::optional<SimTime> next;
  for (const auto& s : schedules_)
    if (!s.finished() && (!next || s.next < *next)) next = s.next;
  return next;
}

}  // namespace twk::sim
