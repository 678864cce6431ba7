#pragma once
// A simulated DoIP entity of a vehicle on a loopback address: it answers the
// vehicle identification request over UDP and, over TCP on the same port,
// routing activation and diagnostic messages. What it replies to a UDS
// request is scripted per request prefix (acknowledgements, replies, "response
// pending", replies that come late or from another address, raw messages);
// without a script it acknowledges and answers positively. Tests read what it
// was sent. Each entity has a port of its own (wine binds a UDP socket on any
// loopback address to the whole port, so entities cannot share one).
#include <chrono>
#include <condition_variable>
#include <cstdint>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <string_view>
#include <thread>
#include <vector>

#include "common/error.h"

namespace twk::sim {

// One thing the entity does for a request, after its delay.
struct DoIPSimAction {
  enum class Kind { Ack, Nack, Reply, Raw, Close };
  Kind kind = Kind::Reply;
  std::vector<uint8_t> bytes;          // Reply: the user data; Raw: a whole message
  uint8_t code = 0;                    // Ack and Nack: the acknowledgement code
  std::chrono::milliseconds delay{0};  // waited before this action (after the previous one)
  std::optional<uint16_t> source;      // Reply: sent from this address instead of the request's target

  static DoIPSimAction ack(uint8_t code = 0);
  static DoIPSimAction nack(uint8_t code);
  static DoIPSimAction reply(std::vector<uint8_t> userData, std::chrono::milliseconds delay = {},
                             std::optional<uint16_t> source = std::nullopt);
  static DoIPSimAction raw(std::vector<uint8_t> message, std::chrono::milliseconds delay = {});
  static DoIPSimAction close(std::chrono::milliseconds delay = {});
};

struct DoIPEntityOptions {
  std::string address = "127.0.0.1";  // must lie in 127.0.0.0/8
  uint16_t port = 0;                   // UDP and TCP; 0: a free port
  std::string vin = "5YJ3E7EB2KF000001";
  uint16_t logicalAddress = 0x1001;
  uint8_t protocolVersion = 0x02;      // of the identification response's header
  uint8_t routingCode = 0x10;          // the routing activation response code
  bool answerDiscovery = true;
  bool answerFromOtherPort = false;    // identification responses leave from another UDP port
};

// One UDS request as the entity received it.
struct DoIPSimRequest {
  uint16_t source = 0;
  uint16_t target = 0;
  std::vector<uint8_t> userData;
};

class DoIPEntitySim {
 public:
  static Result<std::unique_ptr<DoIPEntitySim>> start(DoIPEntityOptions options);
  ~DoIPEntitySim();
  DoIPEntitySim(const DoIPEntitySim&) = delete;
  DoIPEntitySim& operator=(const DoIPEntitySim&) = delete;

  const std::string& address() const { return options_.address; }
  uint16_t port() const { return port_; }
  const DoIPEntityOptions& options() const { return options_; }

  // Requests that begin with prefix get these actions (the first script added
  // whose prefix matches wins; an empty prefix matches every request).
  void script(std::vector<uint8_t> prefix, std::vector<DoIPSimAction> actions);
  void clearScripts();
  void setAnswerDiscovery(bool answer);

  int identificationRequests();
  std::vector<uint16_t> routingActivations();  // the tester addresses, in order
  std::vector<DoIPSimRequest> requests();      // in order
  bool waitForRequests(std::size_t n, std::chrono::milliseconds limit);
  // One line per event ("UDP identification request", "TCP routing 0x0E00 -> 0x10",
  // "UDS 0x0E00 -> 0x1001 31 01 FF 00", "UDS reply 0x1001 -> 0x0E00 71 01 FF 00").
  std::vector<std::string> log();

  struct Io;

 private:
  explicit DoIPEntitySim(DoIPEntityOptions options);
  void note(std::string line);  // takes mu_

  DoIPEntityOptions options_;
  uint16_t port_ = 0;
  std::unique_ptr<Io> io_;
  std::thread thread_;

  friend struct Io;
  std::mutex mu_;
  std::condition_variable cv_;
  bool answerDiscovery_ = true;                                         // guarded by mu_
  std::vector<std::pair<std::vector<uint8_t>, std::vector<DoIPSimAction>>> scripts_;  // guarded by mu_
  int identificationRequests_ = 0;                                      // guarded by mu_
  std::vector<uint16_t> routingActivations_;                            // guarded by mu_
  std::vector<DoIPSimRequest> requests_;                                // guarded by mu_
  std::vector<std::string> log_;                                        // guarded by mu_
};

// A script as the simulator program takes it: "PREFIX=ACTION;ACTION;...", the
// prefix in hex ("" for every request), each action one of "ack", "nack:CODE",
// "reply:HEX", "pending" (0x7F, the service, 0x78), "close", each optionally
// preceded by "wait:MS;" (its delay) and a reply by "from:ADDRESS;".
struct DoIPSimScript {
  std::vector<uint8_t> prefix;
  std::vector<DoIPSimAction> actions;
};
Result<DoIPSimScript> parseDoIPSimScript(std::string_view text);

// A second entity for the same network: another VIN and logical address, its own port.
Result<std::unique_ptr<DoIPEntitySim>> startDoIPEntityBeside(const DoIPEntitySim& first, std::string address,
                                                             std::string vin, uint16_t logicalAddress);

}  // namespace twk::sim
