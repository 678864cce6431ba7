#pragma once
// The connection test through the Wi-Fi OBD device: reads for up to 85 s per
// call, reconnecting after errors and silence, keeps what it hears in the read
// session's file and stops as soon as a complete battery snapshot decodes.
// Several calls of one read session together can reach a complete snapshot.
#include <chrono>
#include <filesystem>
#include <string_view>

#include "commanderdecoder/frame.h"
#include "online/commander_accumulator.h"
#include "online/transport_probe.h"

namespace twk {

// The probe's time rules (tests shorten them).
struct CommanderProbeTimes {
  std::chrono::milliseconds callLimit{85000};
  std::chrono::milliseconds sessionLimit{180000};  // from the session's start
  std::chrono::milliseconds silence{6000};
  std::chrono::milliseconds openRetry{1200};
  std::chrono::milliseconds reconnectPause{700};
  std::chrono::milliseconds decodeEvery{700};
  std::chrono::milliseconds saveEvery{2000};
  uint32_t readTimeoutMs = 220;
  int maxReconnects = 20;
};

Result<onlineTransportProbeResult> executeOnlineCommanderProbe(std::string_view readSessionID);
Result<onlineTransportProbeResult> executeOnlineCommanderProbe(std::string_view readSessionID,
                                                               const std::filesystem::path& file,
                                                               const CommanderProbeTimes& times);

onlineTransportProbeResult commanderResultFromAccumulator(const commanderAccumulator& acc,
                                                          const commanderdecoder::DecodeResult& r,
                                                          int64_t framesBefore, TimePoint now = twk::now());

}  // namespace twk
