#pragma once
// Test helper: a minimal tester-side ISO-TP client joined to a simulated
// diagnostic server over virtual time. The client writes the raw request
// frames a brand reader writes, answers first frames with the flow control
// 30 00 00 00 00 00 00 00, reassembles the reply, waits through "response
// pending" (7F sid 78), and hands over the first reply the reader would take.
// The server side is the simulator's own ISO-TP endpoint.
#include <array>
#include <chrono>
#include <cstdint>
#include <functional>
#include <memory>
#include <span>
#include <optional>
#include <vector>

#include "common/can_frame.h"
#include "sim/isotp_endpoint.h"
#include "sim/node.h"
#include "vehicle/isotp.h"

namespace twk::multibrand::testing {

using RawRequest = std::array<uint8_t, 8>;

inline RawRequest lbcRequest(uint8_t group) { return {0x02, 0x21, group, 0, 0, 0, 0, 0}; }
inline RawRequest udsRequest(uint16_t did) { return {0x03, 0x22, uint8_t(did >> 8), uint8_t(did), 0, 0, 0, 0}; }
inline RawRequest mebRequest(uint16_t did) { return {0x03, 0x22, uint8_t(did >> 8), uint8_t(did), 0x55, 0x55, 0x55, 0x55}; }
inline RawRequest smeStart(uint8_t cell) { return {0x05, 0x31, 0x01, 0xAD, 0x6E, cell, 0, 0}; }
inline RawRequest smeResults() { return {0x04, 0x31, 0x03, 0xAD, 0x6E, 0, 0, 0}; }

struct ReplyRule {
  bool singleFrameOnly = false;  // first and consecutive frames are not taken, and no flow control is sent
  std::function<bool(const std::vector<uint8_t>&)> accept = [](const std::vector<uint8_t>&) { return true; };
};

inline ReplyRule positiveDID(uint16_t did, bool singleFrameOnly = false) {
  return ReplyRule{singleFrameOnly, [did](const std::vector<uint8_t>& m) {
                     return m.size() >= 3 && m[0] == 0x62 && (m[1] << 8 | m[2]) == did;
                   }};
}

class DiagnosticLink {
 public:
  // The server goes on the bus behind the simulator's own ISO-TP endpoint.
  DiagnosticLink(sim::DiagnosticServer& server, uint32_t requestID, uint32_t responseID)
      : requestID_(requestID),
        responseID_(responseID),
        endpoint_(sim::IsoTpEndpointConfig{"link", requestID, responseID, requestID > 0x7FF || responseID > 0x7FF},
                  std::make_unique<Forwarding>(server), nullptr) {}

  std::optional<std::vector<uint8_t>> query(const RawRequest& request, std::chrono::milliseconds timeout,
                                            const ReplyRule& rule = {}) {
    const sim::SimTime deadline = now_ + timeout;
    toEndpoint(frameData(request));
    while (now_ <= deadline) {
      if (auto reply = runAt(rule)) return reply;
      now_ += std::chrono::milliseconds(1);
    }
    return std::nullopt;
  }

  // Lets time pass with nothing asked (a reply that comes after its query
  // timed out is delivered and dropped here).
  void idle(std::chrono::milliseconds d) {
    const sim::SimTime until = now_ + d;
    for (; now_ < until; now_ += std::chrono::milliseconds(1)) runAt(ReplyRule{false, [](const auto&) { return false; }});
  }

  sim::SimTime now() const { return now_; }
  // Every frame on the bus in order; the tester's own marked TX.
  const std::vector<CANFrame>& wire() const { return wire_; }

 private:
  // The endpoint owns its server; the test keeps its own and looks at it.
  class Forwarding : public sim::DiagnosticServer {
   public:
    explicit Forwarding(sim::DiagnosticServer& s) : s_(s) {}
    std::vector<sim::ServiceReply> handle(std::span<const uint8_t> request, sim::SimTime now) override {
      return s_.handle(request, now);
    }

   private:
    sim::DiagnosticServer& s_;
  };

  static FrameData frameData(const RawRequest& r) {
    FrameData d;
    d.assign(r);
    return d;
  }

  CANFrame frame(const FrameData& d, uint32_t id, bool tester) {
    CANFrame f;
    f.ID = id;
    f.Extended = id > 0x7FF;
    f.Data = d;
    f.Direction = tester ? FrameDirection::TX : FrameDirection::RX;
    return f;
  }

  void toEndpoint(const FrameData& d) {
    const CANFrame f = frame(d, requestID_, true);
    wire_.push_back(f);
    endpoint_.receive(f, now_);
  }

  // Everything due at the current time; the reply the tester takes, if one completed.
  std::optional<std::vector<uint8_t>> runAt(const ReplyRule& rule) {
    std::optional<std::vector<uint8_t>> taken;
    for (bool moved = true; moved;) {
      std::vector<CANFrame> out;
      endpoint_.poll(now_, out);
      moved = !out.empty();
      for (const CANFrame& f : out) {
        wire_.push_back(frame(f.Data, responseID_, false));
        if (rule.singleFrameOnly && isoTpFrameType(f.Data) != IsoTpFrameType::Single) continue;
        const IsoTpReceiver::Step step = clientRx_.onFrame(f.Data, now_);
        if (step.flowControl) toEndpoint(*step.flowControl);
        if (!step.complete || taken) continue;
        const std::vector<uint8_t>& m = clientRx_.message();
        const bool pendingReply = m.size() == 3 && m[0] == 0x7F && m[2] == 0x78;
        if (!pendingReply && rule.accept(m)) taken = m;
      }
    }
    clientRx_.poll(now_);
    return taken;
  }

  uint32_t requestID_, responseID_;
  sim::SimTime now_{0};
  sim::IsoTpEndpoint endpoint_;
  IsoTpReceiver clientRx_{IsoTpOptions{}, IsoTpReceiverConfig{{IsoTpFlowStatus::ContinueToSend, 0, 0}, IsoTpSequencePolicy::Ignore}};
  std::vector<CANFrame> wire_;
};

}  // namespace twk::multibrand::testing
