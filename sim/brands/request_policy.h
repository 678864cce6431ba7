#pragma once
// Every request a simulated battery controller was sent, and the read-only
// rule the brand readers must keep: battery-controller reads (0x21), UDS
// ReadDataByIdentifier (0x22) and, where a make allows it, the start and the
// results of one RoutineControl routine. Anything else is a violation.
#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <vector>

#include "sim/node.h"

namespace twk::sim {

struct RecordedRequest {
  SimTime at{0};
  std::vector<uint8_t> payload;  // the whole service request, e.g. 22 01 01
};

class RequestLog {
 public:
  void record(std::span<const uint8_t> payload, SimTime at);
  const std::vector<RecordedRequest>& entries() const { return entries_; }
  std::size_t size() const { return entries_.size(); }
  void clear() { entries_.clear(); }

 private:
  std::vector<RecordedRequest> entries_;
};

struct ReadOnlyPolicy {
  // The one routine identifier whose start (31 01) and results (31 03) are reads.
  std::optional<uint16_t> readRoutine;
};

// One text per request that is not a read, e.g. "10 03: service 0x10 changes the controller".
std::vector<std::string> readOnlyViolations(const RequestLog& log, const ReadOnlyPolicy& policy);

}  // namespace twk::sim
