#pragma once
// The CAN sources of the windowless online jobs: one interface, a J2534
// pass-thru transport and the Wi-Fi OBD device's UDP transport. A transport is
// opened for one job, read by that job's one task and closed at its end.
#include <cstdint>
#include <memory>
#include <span>
#include <string>
#include <string_view>
#include <utility>

#include "common/can_frame.h"
#include "common/error.h"

namespace twk {

inline constexpr std::string_view kOnlineJ2534TransportName = "TWK VUZI / J2534";
inline constexpr std::string_view kOnlineCommanderTransportName = "Enhance Zariridaz";

class onlineCANTransport {
 public:
  virtual ~onlineCANTransport() = default;
  virtual Error Close() = 0;
  // The source line written into reports and probe results.
  virtual std::string DataSource() = 0;
  virtual std::string Name() = 0;
  // One frame, errNoFrame when none came within the timeout, or another error.
  virtual Result<CANFrame> ReadFrame(uint32_t timeoutMs) = 0;
  virtual bool SupportsWrite() = 0;
  virtual Error WriteFrame(uint32_t id, std::span<const uint8_t> data) = 0;

  // What a transport may say about the road it reads.
  class metadata {
   public:
    virtual ~metadata() = default;
    virtual std::string BusProfile() = 0;
    virtual std::string DeviceDisplayName() = 0;
  };
};

// "j2534", "commander" or "auto" for a preference keyword.
std::string normalizeOnlineTransportPreference(std::string_view preference);

// The transport for a preference; "auto" means J2534 (with a log line). The
// label goes only into the log lines. Errors of the J2534 side are messages of
// the message table in the given language.
Result<std::unique_ptr<onlineCANTransport>> openOnlineTransport(std::string_view preference, int lang,
                                                               std::string_view label);

// Bus profile and device display name, trimmed; two empty texts for a
// transport without metadata.
std::pair<std::string, std::string> onlineTransportMetadata(onlineCANTransport* transport);

// Reports through the Wi-Fi OBD device are switched on (TWK_COMMANDER_REPORTS,
// read at each call).
bool onlineCommanderReportEnabled();

}  // namespace twk
