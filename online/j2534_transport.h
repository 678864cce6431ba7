#pragma once
// The online jobs' J2534 transport: the first compatible pass-thru interface
// and OBD pin pair on which a Tesla is heard, chosen by sampling both pin
// pairs of each interface. The frames that made the bus win are handed out
// first, so nothing heard during the choice is lost.
#include <chrono>
#include <deque>
#include <functional>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "link/j2534_connection.h"
#include "link/j2534_device.h"
#include "online/online_transport.h"
#include "online/tesla_fingerprint.h"

namespace twk {

// Tried in this order, both at 500 kbit/s.
inline constexpr std::string_view kOnlineJ2534BusProfiles[] = {"Standard OBD 6/14", "Alternatywny OBD 3/11"};
inline constexpr uint32_t kOnlineJ2534Baud = 500000;

inline constexpr std::string_view kOnlineJ2534TransportName = "TWK VUZI / J2534";

class onlineJ2534Transport : public onlineCANTransport {
 public:
  onlineJ2534Transport(std::shared_ptr<J2534Connection> conn, std::vector<CANFrame> queued, std::string busProfile,
                       std::string deviceName);
  ~onlineJ2534Transport() override;

  Error Close() override;
  std::string DataSource() override;
  std::string Name() override { return std::string(kOnlineJ2534TransportName); }
  Result<CANFrame> ReadFrame(uint32_t timeoutMs) override;
  bool SupportsWrite() override { return true; }
  Error WriteFrame(uint32_t id, std::span<const uint8_t> data) override;
  std::string BusProfile() override { return busProfile; }
  std::string DeviceDisplayName() override { return deviceName; }

 private:
  std::shared_ptr<J2534Connection> conn;
  std::deque<CANFrame> queued;
  std::string busProfile;
  std::string deviceName;
};

// "Tarnwick Vodavarad / TWK VUZI / J2534", then " / <profile>" for a profile not blank.
std::string onlineJ2534DataSource(std::string_view busProfile);

Result<std::unique_ptr<onlineJ2534Transport>> openOnlineJ2534Transport(int lang, std::string_view label);

struct onlineJ2534Sample {
  std::vector<CANFrame> frames;
  onlineTeslaFingerprint fingerprint;
};
// Reads for the duration or up to maxFrames frames, whichever comes first; any
// read error other than errNoFrame ends the sampling with that error.
Result<onlineJ2534Sample> sampleOnlineJ2534Connection(J2534Connection& conn, std::chrono::milliseconds duration,
                                                      int maxFrames);

// "J2534_OPEN_<device>_<profile>", blanks and "/" of the profile made "_".
std::string onlineJ2534OpenStage(std::string_view deviceName, std::string_view busProfile);

// Tests: the interfaces listed in place of the registry's (empty: the registry again).
void setOnlineJ2534DiscoveryForTests(std::function<Result<std::vector<J2534Device>>()> discover);

}  // namespace twk
