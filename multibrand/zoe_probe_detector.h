#pragma once
// Which Zoe generation answers: the identification arms the detector with the
// reply each read-only probe expects, and two positive replies of one
// generation confirm it. The detector only watches.
#include <atomic>
#include <chrono>
#include <cstdint>
#include <map>
#include <mutex>
#include <span>
#include <string>
#include <utility>
#include <vector>

#include "common/clock.h"
#include "multibrand/frame.h"

namespace twk::multibrand {

using ZoeGeneration = std::string;
inline const ZoeGeneration ZoePhase1 = "phase_1_11bit";
inline const ZoeGeneration ZoePhase2 = "phase_2_29bit";

struct ZoeReadProbe {
  ZoeGeneration Generation;
  uint32_t RequestID = 0;
  uint32_t ResponseID = 0;
  uint8_t Service = 0;      // 0x21 or 0x22
  uint16_t Identifier = 0;  // group of 0x21, DID of 0x22
  std::string Name;
};

struct ZoeDetection {
  ZoeGeneration Generation;
  std::string Platform;
  uint32_t RequestID = 0;
  uint32_t ResponseID = 0;
  std::vector<uint16_t> EvidenceDIDs;  // ascending
  int32_t PositiveResponses = 0;
  TimePoint ConfirmedAt{};             // zero: no detection
};

// "phase_1_11bit:000007BB:0001"
std::string zoeProbeKey(const ZoeReadProbe& probe);

class ZoeProbeDetector {
 public:
  void Reset();
  // A timeout of zero or less means 3 s; a zero time means now.
  void Arm(const ZoeReadProbe& probe, TimePoint sentAt, std::chrono::nanoseconds timeout);
  void Observe(const FrameView& frame);
  // The detection and true once confirmed.
  std::pair<ZoeDetection, bool> Result() const;
  ~ZoeProbeDetector();
  // Whether Observe of any detector of the process may change anything (one
  // has a probe armed and nothing confirmed yet). Takes no lock, so a caller
  // with a frame for every detector it knows can pass it over cheaply while
  // none listens; a probe is armed before its request goes out, so its reply
  // is never passed over.
  static bool AnyListening() { return listeningDetectors.load(std::memory_order_acquire) > 0; }

 private:
  struct armedZoeProbe {
    ZoeReadProbe probe;
    TimePoint deadline;
  };

  mutable std::mutex mu;
  // Ordered by key, so probes are always visited in the same order.
  std::map<std::string, armedZoeProbe> armed;
  std::map<ZoeGeneration, std::map<uint16_t, int32_t>> hits;
  ZoeDetection result;
  bool confirmed = false;
  bool listening = false;  // !armed.empty() && !confirmed, counted in listeningDetectors

  static std::atomic<int> listeningDetectors;

  void observeLocked(uint32_t id, std::span<const uint8_t> payload, TimePoint t);
  void updateListeningLocked();
};

}  // namespace twk::multibrand
