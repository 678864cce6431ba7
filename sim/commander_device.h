#pragma once
// A simulated Wi-Fi OBD device on the loopback network: it answers a client's
// hello and subscriptions by streaming the frames of a simulated vehicle, in
// real time, as datagrams of 16-byte records; it keeps streaming while hellos
// keep coming. Tests steer it (silence, a crafted datagram, the device's
// request to subscribe again) and read what it was sent.
#include <atomic>
#include <chrono>
#include <condition_variable>
#include <cstdint>
#include <memory>
#include <mutex>
#include <set>
#include <string>
#include <thread>
#include <vector>

#include "common/error.h"
#include "sim/bus_pins.h"
#include "sim/simulation.h"

namespace twk::sim {

struct CommanderDeviceOptions {
  int deviceBus = 1;                // the bus number the records of pins 6/14 carry
  int deviceBus3_11 = 2;            // ... and those of pins 3/11
  bool onlySubscribed = true;       // frames of identifiers not subscribed to stay back
  std::chrono::milliseconds batch{10};  // one datagram per this much simulated time
  std::chrono::milliseconds helloGrace{3000};  // streaming stops this long after the last hello
};

class CommanderDeviceSim {
 public:
  // Binds 127.0.0.1 on a free port; a scenario as for the pass-thru simulator.
  static Result<std::unique_ptr<CommanderDeviceSim>> start(const std::string& scenarioJSON,
                                                          CommanderDeviceOptions options = {});
  ~CommanderDeviceSim();
  CommanderDeviceSim(const CommanderDeviceSim&) = delete;
  CommanderDeviceSim& operator=(const CommanderDeviceSim&) = delete;

  uint16_t port() const { return port_; }

  // The device stops sending (and receiving is still counted), or goes on.
  void setSilent(bool silent);
  // Sends these bytes as one datagram to the client now (none yet: nothing).
  void sendRaw(std::vector<uint8_t> datagram);
  // Sends the device's record that asks the client to subscribe again.
  void askForSubscriptions();

  int hellos();
  // Identifiers subscribed to, in the order of all subscription datagrams received.
  std::vector<uint32_t> subscribedIDs();
  std::vector<std::vector<uint8_t>> subscriptionDatagrams();
  int framesSent();
  // True once n hellos came in within the limit.
  bool waitForHellos(int n, std::chrono::milliseconds limit);
  bool waitForFramesSent(int n, std::chrono::milliseconds limit);

  // The record of one frame, as the device writes it.
  static std::vector<uint8_t> record(uint32_t id, int bus, std::span<const uint8_t> data);

 private:
  struct Io;
  CommanderDeviceSim(std::unique_ptr<Simulation> sim, CommanderDeviceOptions options);
  void receiveLoop();
  void streamLoop();

  std::unique_ptr<Simulation> sim_;  // streamLoop's alone
  CommanderDeviceOptions options_;
  std::unique_ptr<Io> io_;
  uint16_t port_ = 0;
  std::atomic<bool> stop_{false};
  std::thread receiver_, streamer_;

  std::mutex mu_;
  std::condition_variable cv_;
  bool haveClient_ = false;  // guarded by mu_
  std::chrono::steady_clock::time_point lastHello_;  // guarded by mu_
  bool silent_ = false;  // guarded by mu_
  int hellos_ = 0;       // guarded by mu_
  int framesSent_ = 0;   // guarded by mu_
  std::vector<std::vector<uint8_t>> subscriptions_;  // guarded by mu_
  std::set<uint32_t> subscribed_;  // guarded by mu_
};

}  // namespace twk::sim
