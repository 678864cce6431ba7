#pragma once
// The CAN source of one online job and the choice of it.
#include <cstdint>
#include <memory>
#include <span>
#include <string>
#include <string_view>
#include <utility>

#include "common/can_frame.h"
#include "common/error.h"

namespace twk {

class onlineCANTransport {
 public:
  virtual ~onlineCANTransport() = default;
  virtual Error Close() = 0;
  virtual std::string DataSource() = 0;
  virtual std::string Name() = 0;
  // A frame, errNoFrame after the timeout, or another error for a failed source.
  virtual Result<CANFrame> ReadFrame(uint32_t timeoutMs) = 0;
  virtual bool SupportsWrite() = 0;
  virtual Error WriteFrame(uint32_t id, std::span<const uint8_t> data) = 0;
  // The bus profile and the device's display name; empty when unknown.
  virtual std::string BusProfile() { return {}; }
  virtual std::string DeviceDisplayName() { return {}; }
};

// "j2534", "commander" or "auto".
std::string normalizeOnlineTransportPreference(std::string_view text);

// Opens the link for the preference, or fails with a message in the language.
Result<std::unique_ptr<onlineCANTransport>> openOnlineTransport(std::string_view preference, int language,
                                                                std::string_view sessionLabel);

// Bus profile and device display name, trimmed.
std::pair<std::string, std::string> onlineTransportMetadata(onlineCANTransport& transport);

// TWK_COMMANDER_REPORTS, read at each call.
bool onlineCommanderReportEnabled();

// The Wi-Fi network the computer is on now; empty when unknown. Asks netsh
// (up to 5 s) when the last answer is older than 5 s.
std::string onlineCurrentSSID();
// The last answer, at once, without waiting for netsh: empty until a first one
// came. When it is older than 5 s and no query runs, one starts on a task of
// its own. For answers that must not wait, as the bridge's "/health".
std::string onlineKnownSSID();

// The probe worker's job: the probe result object as JSON text, or the failure.
Result<std::string> executeOnlineTransportProbeJSON(const std::string& interface, const std::string& readSessionID);

}  // namespace twk
