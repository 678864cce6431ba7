#pragma once
// A diagnostic controller on the bus: an ISO-TP endpoint on a request and a
// response identifier (11-bit or 29-bit) that reassembles the tester's
// requests, hands each to its DiagnosticServer and sends the replies back,
// paced by the tester's flow control. A reply whose flow control never comes
// is given up after the flow-control timeout, as a real controller does.
#include <cstdint>
#include <deque>
#include <memory>
#include <string>
#include <vector>

#include "sim/node.h"
#include "sim/sim_log.h"
#include "vehicle/isotp.h"

namespace twk::sim {

struct IsoTpEndpointConfig {
  std::string name;
  uint32_t requestID = 0;
  uint32_t responseID = 0;
  bool extended = false;         // 29-bit identifiers
  IsoTpOptions options{};        // padding and the timeouts of both directions
  IsoTpFlowControl flowControl{};  // what it asks of the tester for a multi-frame request
};

class IsoTpEndpoint : public SimNode {
 public:
  // log may be null; requests and reply outcomes are recorded there.
  IsoTpEndpoint(IsoTpEndpointConfig config, std::unique_ptr<DiagnosticServer> server, SimLog* log);

  void poll(SimTime now, std::vector<CANFrame>& out) override;
  std::optional<SimTime> nextDue(SimTime now) const override;
  void receive(const CANFrame& frame, SimTime now) override;

  const IsoTpEndpointConfig& config() const { return config_; }

 private:
  struct PendingReply {
    SimTime due;
    std::vector<uint8_t> payload;
    int loseConsecutive = 0;
  };
  CANFrame responseFrame(const FrameData& data) const;
  void finishReply(SimTime now);

  IsoTpEndpointConfig config_;
  std::unique_ptr<DiagnosticServer> server_;
  SimLog* log_;
  IsoTpReceiver receiver_;
  IsoTpSender sender_;
  std::deque<std::pair<SimTime, FrameData>> flowControls_;  // to send to the tester
  std::deque<PendingReply> replies_;
  std::vector<uint8_t> inFlight_;  // the reply being sent
  int loseConsecutive_ = 0;        // of the reply being sent
  int consecutiveSent_ = 0;
  bool sending_ = false;
};

// A server answering from a table: each known request (exact bytes) gets its
// replies; any other request gets the negative response 7F <service> <code>
// when a code is given, else nothing.
struct ScriptedService {
  std::vector<uint8_t> request;
  std::vector<ServiceReply> replies;
};

class ScriptedServer : public DiagnosticServer {
 public:
  ScriptedServer(std::vector<ScriptedService> services, std::optional<uint8_t> unknownRequestCode);
  std::vector<ServiceReply> handle(std::span<const uint8_t> request, SimTime now) override;

 private:
  std::vector<ScriptedService> services_;
  std::optional<uint8_t> unknownRequestCode_;
};

}  // namespace twk::sim
