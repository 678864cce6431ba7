/*
 * Turns the car's last 0x333 bytes into a request payload and keeps the time and error text of the
 * last write, the first under the BMS lock, the second under a local mutex.
 */
#include "tesla/bms_request_payload.h"

#include <mutex>

namespace twk {
namespace {

std::mutex writeResultMu;
BMSWriteResult lastWrite;  // guarded by writeResultMu

}  // namespace

Tesla333Payload latestTesla333RequestPayload() { return latestTesla333RequestPayload(teslaBMS, now()); }

Tesla333Payload latestTesla333RequestPayload(TeslaBMSState& bms, TimePoint at) {
  std::lock_guard lock(bms.mu);
  Tesla333Payload p;
  // A zero time means no 0x333 has been stored yet.
  if (bms.last333At == TimePoint{}) return p;
  p.age = at - bms.last333At;
  // Refused payloads keep their age.
  if (p.age < std::chrono::nanoseconds::zero() || p.age > std::chrono::seconds(3)) return p;
  p.bytes = bms.last333;
  p.bytes[0] |= 0x08;
  p.ok = true;
  return p;
}

void setBMSWriteResult(const Error& err) {
  std::lock_guard lock(writeResultMu);
  lastWrite.at = now();
  lastWrite.error = err ? err.text() : std::string();
}

BMSWriteResult bmsWriteResult() {
  std::lock_guard lock(writeResultMu);
  return lastWrite;
}

}  // namespace twk
