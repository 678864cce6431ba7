// Stand-ins until the online transports and the transport probe are built: a
// J2534 link that opens the first compatible interface on the standard OBD
// pins without sampling, no Wi-Fi OBD device, and no probe.
#include "common/text.h"
#include "link/j2534_connection.h"
#include "link/j2534_discovery.h"
#include "online/online_messages.h"
#include "online/online_transport.h"
#include "online/technical_log.h"
#include "platform/process.h"

namespace twk {
namespace {

// One text for the bus profile, the data source and the open call, so what is reported is what was
// asked for.
constexpr std::string_view kStandardBus = "Standard OBD 6/14";

// Puts an already opened J2534 connection behind the transport interface. Reads, writes and
// closing go straight to the connection, and its errors come back unchanged.
class J2534LinkTransport final : public onlineCANTransport {
 public:
  J2534LinkTransport(std::shared_ptr<J2534Connection> conn, std::string device)
      : conn_(std::move(conn)), device_(std::move(device)) {}
  Error Close() override { return conn_->Close(); }
  std::string DataSource() override { return "Tarnwick Vodavarad / TWK VUZI / J2534 / " + std::string(kStandardBus); }
  std::string Name() override { return "TWK VUZI / J2534"; }
  Result<CANFrame> ReadFrame(uint32_t timeoutMs) override { return conn_->ReadFrame(timeoutMs); }
  bool SupportsWrite() override { return true; }
  Error WriteFrame(uint32_t id, std::span<const uint8_t> data) override { return conn_->WriteFrame(id, data); }
  std::string BusProfile() override { return std::string(kStandardBus); }
  std::string DeviceDisplayName() override { return device_; }

 private:
  // Shared with whoever else holds the connection. Close() ends the link by an explicit call; this
  // class adds no closing of its own when it is destroyed.
  std::shared_ptr<J2534Connection> conn_;
  std::string device_;
};

}  // namespace

std::string normalizeOnlineTransportPreference(std::string_view text) {
  const std::string t = toLowerAscii(trimSpace(text));
  if (t == "twk" || t == "j2534" || t == "twkdiag" || t == "twk_diag" || t == "twk diag / j2534") return "j2534";
  if (t == "enhance" || t == "commander" || t == "enhance commander" || t == "enhance_commander") return "commander";
  return "auto";
}

// Tries the compatible devices in the order discovery lists them and returns the first that opens.
// The stage marks show how far an attempt came.
Result<std::unique_ptr<onlineCANTransport>> openOnlineTransport(std::string_view preference, int language,
                                                                std::string_view sessionLabel) {
  // Refused before any J2534 work; "auto" goes on to J2534 like "j2534" itself.
  if (normalizeOnlineTransportPreference(preference) == "commander")
    return {nullptr, Error("Enhance Zariridaz transport is not available in this build")};
  onlineStage("J2534_DISCOVERY");
  auto [devices, err] = discoverJ2534Devices();
  // The caller gets the message in the request's language; the discovery error's own text is
  // dropped here.
  if (err) return {nullptr, Error(onlineMsg(language, "j2534_discovery"))};
  bool anyCompatible = false;
  for (const auto& d : devices) {
    if (!d.Compatible) continue;
    // Set before the open attempt, so that a device found but not opened can be told from none
    // found.
    anyCompatible = true;
    onlineStage("J2534_OPEN_" + d.Name + "_Standard_OBD_6_14");
    auto [conn, openErr] = openJ2534Device(d, 500000, std::string(kStandardBus));
    // One device that fails to open does not end the search: its error is only logged, and the
    // next compatible one gets its turn.
    if (openErr) {
      onlineTechnicalLog("session {}: J2534 attempts failed: {}", fromOutside(sessionLabel), openErr);
      continue;
    }
    onlineStage("J2534_OPEN_OK");
    return {std::make_unique<J2534LinkTransport>(std::move(conn), d.Name), {}};
  }
  // Two compatible devices that both fail give "j2534_open"; an empty list, or one with
  // incompatible devices only, gives "j2534_not_found".
  return {nullptr, Error(onlineMsg(language, anyCompatible ? "j2534_open" : "j2534_not_found"))};
}

std::pair<std::string, std::string> onlineTransportMetadata(onlineCANTransport& transport) {
  return {std::string(trimSpace(transport.BusProfile())), std::string(trimSpace(transport.DeviceDisplayName()))};
}

bool onlineCommanderReportEnabled() {
  // An unset variable is read as blank text and so means off.
  const std::string v = toLowerAscii(trimSpace(platform::environmentVariable("TWK_COMMANDER_REPORTS").value_or("")));
  return v == "1" || v == "true" || v == "yes" || v == "on";
}

// Empty is the agreed answer for an unknown network.
std::string onlineCurrentSSID() { return {}; }

Result<std::string> executeOnlineTransportProbeJSON(const std::string&, const std::string&) {
  return {{}, Error("transport probe is not available in this build")};
}

}  // namespace twk
