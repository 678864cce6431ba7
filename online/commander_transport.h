#pragma once
// The online jobs' transport to the Wi-Fi OBD device: one UDP socket
// connected to the device, the hello and subscriptions repeated while a reader
// waits, and the frames of each datagram queued and handed out one by one.
// The device's address is the program's constant; only tests hand in another,
// and only on the loopback network.
#include <chrono>
#include <cstdint>
#include <deque>
#include <functional>
#include <memory>
#include <mutex>
#include <string>
#include <string_view>

#include "online/commander_protocol.h"
#include "online/online_transport.h"

namespace twk {

inline constexpr std::string_view kOnlineCommanderTransportName = "Enhance Zariridaz";

class onlineCommanderTransport : public onlineCANTransport {
 public:
  struct Socket;  // the connected UDP socket (Boost.Asio, kept out of this header)
  explicit onlineCommanderTransport(std::unique_ptr<Socket> conn);
  ~onlineCommanderTransport() override;

  Error Close() override;
  std::string DataSource() override { return "Tarnwick Vodavarad / Enhance Zariridaz"; }
  std::string Name() override { return std::string(kOnlineCommanderTransportName); }
  Result<CANFrame> ReadFrame(uint32_t timeoutMs) override;
  bool SupportsWrite() override { return false; }
  Error WriteFrame(uint32_t id, std::span<const uint8_t> data) override;
  std::string BusProfile() override { return "Wi-Fi S3XY_OBD"; }
  std::string DeviceDisplayName() override { return std::string(kOnlineCommanderTransportName); }

  // A frame with the bus the device reported; errNoFrame after the timeout.
  Result<onlineCommanderQueuedFrame> ReadFrameWithBus(uint32_t timeoutMs);
  // Sends the hello and the subscriptions (send errors ignored) and sets nextKeep.
  void sendHelloAndSubscriptions();

 private:
  void sendHelloAndSubscriptionsLocked();

  std::unique_ptr<Socket> conn;
  std::mutex mu;                                 // held for the whole of one read
  std::deque<onlineCommanderQueuedFrame> queued;  // guarded by mu
  std::chrono::steady_clock::time_point nextKeep;  // guarded by mu
};

Result<std::unique_ptr<onlineCommanderTransport>> openOnlineCommanderTransport(std::string_view label);

// The network name in netsh's "wlan show interfaces" report.
std::string parseNetshSSID(std::string_view report);

// Tests: the device at this address in place of the fixed one; only an
// address of 127.0.0.0/8 is accepted (false otherwise, and nothing changes).
// An empty host gives the fixed address back.
bool setOnlineCommanderAddressForTests(const std::string& host, uint16_t port);
// Tests: the network name answered in place of netsh's (empty function: netsh again).
void setOnlineSSIDQueryForTests(std::function<std::string()> query);

}  // namespace twk
