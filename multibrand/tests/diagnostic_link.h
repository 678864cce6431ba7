#pragma once
// Test helper: a minimal tester-side ISO-TP client joined to a simulated
// diagnostic server over virtual time. The client writes the raw request
// frames a brand reader writes, answers first frames with the flow control
// 30 00 00 00 00 00 00 00, reassembles the reply, waits through "response
// pending" (7F sid 78), and hands over the first reply the reader would take.
// The server side is the simulator's ISO-TP sender and receiver.
#include <array>
#include <chrono>
#include <cstdint>
#include <deque>
#include <functional>
#include <optional>
#include <vector>

#include "common/can_frame.h"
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
  DiagnosticLink(sim::DiagnosticServer& server, uint32_t requestID, uint32_t responseID)
      : server_(server), requestID_(requestID), responseID_(responseID) {}

  std::optional<std::vector<uint8_t>> query(const RawRequest& request, std::chrono::milliseconds timeout,
                                            const ReplyRule& rule = {}) {
    const sim::SimTime deadline = now_ + timeout;
    send(request, requestID_, true);
    if (serverRx_.onFrame(frameData(request), now_).complete) schedule(server_.handle(serverRx_.message(), now_));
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
  struct Pending {
    sim::SimTime due;
    std::vector<uint8_t> payload;
  };

  static FrameData frameData(const RawRequest& r) {
    FrameData d;
    d.assign(r);
    return d;
  }

  void send(const RawRequest& r, uint32_t id, bool tester) { log(frameData(r), id, tester); }
  void log(const FrameData& d, uint32_t id, bool tester) {
    CANFrame f;
    f.ID = id;
    f.Extended = id > 0x7FF;
    f.Data = d;
    f.Direction = tester ? FrameDirection::TX : FrameDirection::RX;
    wire_.push_back(f);
  }

  void schedule(const std::vector<sim::ServiceReply>& replies) {
    sim::SimTime due = now_;
    for (const sim::ServiceReply& r : replies) {
      due += r.delay;
      pending_.push_back(Pending{due, r.payload});
    }
  }

  // Everything due at the current time; the reply the tester takes, if one completed.
  std::optional<std::vector<uint8_t>> runAt(const ReplyRule& rule) {
    std::optional<std::vector<uint8_t>> taken;
    for (bool moved = true; moved;) {
      moved = false;
      if (!serverTx_.busy() && !pending_.empty() && pending_.front().due <= now_) {
        serverTx_.start(pending_.front().payload, now_);
        pending_.pop_front();
        moved = true;
      }
      while (auto frame = serverTx_.poll(now_)) {
        moved = true;
        log(*frame, responseID_, false);
        if (rule.singleFrameOnly && isoTpFrameType(*frame) != IsoTpFrameType::Single) continue;
        const IsoTpReceiver::Step step = clientRx_.onFrame(*frame, now_);
        if (step.flowControl) {
          log(*step.flowControl, requestID_, true);
          serverTx_.onFrame(*step.flowControl, now_);
        }
        if (!step.complete || taken) continue;
        const std::vector<uint8_t>& m = clientRx_.message();
        const bool pendingReply = m.size() == 3 && m[0] == 0x7F && m[2] == 0x78;
        if (!pendingReply && rule.accept(m)) taken = m;
      }
    }
    clientRx_.poll(now_);
    return taken;
  }

  sim::DiagnosticServer& server_;
  uint32_t requestID_, responseID_;
  sim::SimTime now_{0};
  IsoTpReceiver serverRx_;
  IsoTpSender serverTx_;
  IsoTpReceiver clientRx_{IsoTpOptions{}, IsoTpReceiverConfig{{IsoTpFlowStatus::ContinueToSend, 0, 0}, IsoTpSequencePolicy::Ignore}};
  std::deque<Pending> pending_;
  std::vector<CANFrame> wire_;
};

}  // namespace twk::multibrand::testing
