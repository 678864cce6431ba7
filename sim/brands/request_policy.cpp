/*
 * Records requests and judges them afterwards: recording never rejects anything, and
 * readOnlyViolations() later tests each entry against the policy. A request passes when refusal()
 * returns an empty string; otherwise that string becomes part of the report.
 */
#include "sim/brands/request_policy.h"

#include <fmt/format.h>

namespace twk::sim {
namespace {

std::string hexBytes(std::span<const uint8_t> bytes) {
  std::string out;
  for (std::size_t i = 0; i < bytes.size(); ++i) {
    if (i) out += ' ';
    out += fmt::format("{:02X}", bytes[i]);
  }
  return out;
}

// Why a request is not a read, or empty when it is one.
std::string refusal(std::span<const uint8_t> p, const ReadOnlyPolicy& policy) {
  if (p.empty()) return "empty request";
  switch (p[0]) {
    case 0x21:
      return p.size() >= 2 ? "" : "0x21 without a group";
    case 0x22:
      // Several identifiers may share one request, two bytes each: 22 01 01 01 05 passes, 22 01 01
      // 01 does not.
      return p.size() >= 3 && (p.size() - 1) % 2 == 0 ? "" : "0x22 without whole identifiers";
    case 0x31: {
      // This must come before the comparison below, which dereferences the optional.
      if (!policy.readRoutine) return "RoutineControl is not allowed for this controller";
      if (p.size() < 4) return "RoutineControl without a routine";
      const uint16_t routine = static_cast<uint16_t>(p[2] << 8 | p[3]);
      if (routine != *policy.readRoutine) return fmt::format("routine 0x{:04X} is not the read-only routine", routine);
      if (p[1] != 0x01 && p[1] != 0x03) return fmt::format("RoutineControl type 0x{:02X} is neither start nor results", p[1]);
      return "";
    }
    default:
      return fmt::format("service 0x{:02X} is not a read", p[0]);
  }
}

}  // namespace

void RequestLog::record(std::span<const uint8_t> payload, SimTime at) {
  // The span does not own its bytes, so the log keeps its own copy.
  entries_.push_back(RecordedRequest{at, std::vector<uint8_t>(payload.begin(), payload.end())});
}

std::vector<std::string> readOnlyViolations(const RequestLog& log, const ReadOnlyPolicy& policy) {
  std::vector<std::string> out;
  for (const RecordedRequest& r : log.entries()) {
    // Reports keep the order of the log, e.g. "10 03: service 0x10 is not a read".
    if (std::string why = refusal(r.payload, policy); !why.empty()) out.push_back(hexBytes(r.payload) + ": " + why);
  }
  return out;
}

}  // namespace twk::sim
