/*
 * Finds out which Zoe generation answers by matching received frames against armed probes. Arm
 * stores a probe with its deadline, Observe cuts the payload out of a frame and counts a match,
 * and the second match within one generation fixes the result. After that, further probes and
 * frames are ignored until Reset. One mutex guards a detector's state, while an atomic count
 * shared by all detectors tells whether one is still listening.
 */
#include "multibrand/zoe_probe_detector.h"

#include <fmt/format.h>

#include <optional>
#include <span>

#include "common/text.h"

namespace twk::multibrand {
namespace {

// The payload of one single or first frame, without reassembly.
std::optional<std::span<const uint8_t>> isoTPPayload(std::span<const uint8_t> d) {
  if (d.size() < 2) return std::nullopt;
  std::span<const uint8_t> payload;
  switch (d[0] >> 4) {
    case 0: {
      const std::size_t n = d[0] & 0x0F;
      if (n < 1 || n > d.size() - 1) return std::nullopt;
      payload = d.subspan(1, n);
      break;
    }
    case 1:
      if (d.size() < 3) return std::nullopt;
      // A first frame has two header bytes. The length in them is not checked, since the service
      // and identifier bytes are enough for a match.
      payload = d.subspan(2);
      break;
    default:
      return std::nullopt;
  }
  // matches reads payload[0] and payload[1] without a check of its own and relies on this one.
  if (payload.size() < 2) return std::nullopt;
  return payload;
}

bool matches(const ZoeReadProbe& p, uint32_t id, std::span<const uint8_t> payload) {
  if (id != p.ResponseID) return false;
  if (p.Service == 0x21) return payload[0] == 0x61 && payload[1] == (p.Identifier & 0xFF);
  return payload.size() >= 3 && payload[0] == 0x62 && (uint16_t(payload[1]) << 8 | payload[2]) == p.Identifier;
}

}  // namespace

std::string zoeProbeKey(const ZoeReadProbe& probe) {
  return fmt::format("{}:{:08X}:{:04X}", probe.Generation, probe.ResponseID, probe.Identifier);
}

std::atomic<int> ZoeProbeDetector::listeningDetectors{0};

ZoeProbeDetector::~ZoeProbeDetector() {
  if (listening) listeningDetectors.fetch_sub(1, std::memory_order_acq_rel);
}

// Touches the shared count only when this detector's state flips, so each detector adds at most 1.
// Call it with mu held after a change to armed or confirmed.
void ZoeProbeDetector::updateListeningLocked() {
  const bool now = !armed.empty() && !confirmed;
  if (now == listening) return;
  listening = now;
  listeningDetectors.fetch_add(now ? 1 : -1, std::memory_order_acq_rel);
}

void ZoeProbeDetector::Reset() {
  std::lock_guard lock(mu);
  armed.clear();
  hits.clear();
  result = ZoeDetection{};
  confirmed = false;
  updateListeningLocked();
}

void ZoeProbeDetector::Arm(const ZoeReadProbe& probe, TimePoint sentAt, std::chrono::nanoseconds timeout) {
  if (timeout <= std::chrono::nanoseconds::zero()) timeout = std::chrono::seconds(3);
  const TimePoint t = isZeroTime(sentAt) ? now() : sentAt;
  std::lock_guard lock(mu);
  if (confirmed) return;
  // Arming a probe with the same key again replaces the earlier entry and its deadline.
  armed[zoeProbeKey(probe)] = armedZoeProbe{probe, t + std::chrono::duration_cast<Clock::duration>(timeout)};
  updateListeningLocked();
}

void ZoeProbeDetector::Observe(const FrameView& frame) {
  if (frame.Direction.isTXAnyCase()) return;
  const TimePoint t = isZeroTime(frame.Time) ? now() : frame.Time;
  const auto payload = isoTPPayload(frame.Data);
  if (!payload) return;
  std::lock_guard lock(mu);
  observeLocked(frame.ID, *payload, t);
  updateListeningLocked();
}

void ZoeProbeDetector::observeLocked(uint32_t id, std::span<const uint8_t> payload, TimePoint t) {
  if (confirmed) return;
  for (auto it = armed.begin(); it != armed.end();) {
    // A reply at exactly the deadline still counts.
    if (t > it->second.deadline) {
      it = armed.erase(it);
      continue;
    }
    const ZoeReadProbe& p = it->second.probe;
    if (!matches(p, id, payload)) {
      ++it;
      continue;
    }
    // The probe stays armed after a hit, so one identifier answered twice reaches the total of 2
    // by itself. Counts are kept per generation: one hit in each confirms neither.
    std::map<uint16_t, int32_t>& counts = hits[p.Generation];
    counts[p.Identifier] += 1;
    int32_t total = 0;
    for (const auto& [identifier, n] : counts) total += n;
    if (total < 2) return;
    result.Generation = p.Generation;
    result.Platform = p.Generation == ZoePhase2 ? "Renault Zoe Phase 2 — ZE50" : "Renault Zoe Phase 1 — ZE20/ZE40";
    result.RequestID = p.RequestID;
    result.ResponseID = p.ResponseID;
    result.EvidenceDIDs.clear();
    for (const auto& [identifier, n] : counts) result.EvidenceDIDs.push_back(identifier);
    result.PositiveResponses = total;
    result.ConfirmedAt = t;
    confirmed = true;
    return;
  }
}

std::pair<ZoeDetection, bool> ZoeProbeDetector::Result() const {
  std::lock_guard lock(mu);
  if (!confirmed) return {ZoeDetection{}, false};
  return {result, true};
}

}  // namespace twk::multibrand
