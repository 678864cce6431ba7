/*
 * Plays the controller's side of an ISO-TP conversation between the bus and a diagnostic server.
 * receive sorts incoming frames: flow control goes to the sender, other frames to the receiver,
 * and a completed request to the server, whose replies are queued with due times. Nothing goes on
 * the bus there; poll later emits the queued flow control frames and then the replies, one
 * finished before the next starts. nextDue tells the bus when poll has work again.
 */
#include "sim/isotp_endpoint.h"

#include <algorithm>

namespace twk::sim {
namespace {

std::string failureText(IsoTpSender::Failure f) {
  switch (f) {
    case IsoTpSender::Failure::None: return "sent";
    case IsoTpSender::Failure::InvalidLength: return "invalid length";
    case IsoTpSender::Failure::FlowControlTimeout: return "no flow control";
    case IsoTpSender::Failure::Overflow: return "overflow";
    case IsoTpSender::Failure::TooManyWaits: return "too many waits";
    case IsoTpSender::Failure::InvalidFlowControl: return "invalid flow control";
  }
  return "unknown";
}

}  // namespace

// receiver_ and sender_ are built from config_, since the parameter has been moved from, so
// config_ must stay declared ahead of them.
IsoTpEndpoint::IsoTpEndpoint(IsoTpEndpointConfig config, std::unique_ptr<DiagnosticServer> server, SimLog* log)
    : config_(std::move(config)),
      server_(std::move(server)),
      log_(log),
      receiver_(config_.options, IsoTpReceiverConfig{config_.flowControl}),
      sender_(config_.options) {}

CANFrame IsoTpEndpoint::responseFrame(const FrameData& data) const {
  CANFrame f;
  f.ID = config_.responseID;
  f.Extended = config_.extended;
  f.Data = data;
  return f;
}

void IsoTpEndpoint::receive(const CANFrame& frame, SimTime now) {
  if (frame.ID != config_.requestID || frame.Extended != config_.extended) return;
  if (isoTpFrameType(frame.Data) == IsoTpFrameType::FlowControl) {
    sender_.onFrame(frame.Data, now);
    return;
  }
  const auto step = receiver_.onFrame(frame.Data, now);
  if (step.flowControl) flowControls_.emplace_back(now, *step.flowControl);
  if (!step.complete) return;
  const std::vector<uint8_t> request = receiver_.message();
  if (log_) log_->requests.add({now, config_.name, config_.requestID, config_.responseID, request});
  if (!server_) return;
  // Delays add up from this request: 10 ms and 20 ms for a request at 100 ms give 110 and 130 ms.
  SimTime due = now;
  for (auto& reply : server_->handle(request, now)) {
    due += std::chrono::duration_cast<SimTime>(reply.delay);
    replies_.push_back({due, std::move(reply.payload), reply.loseConsecutive});
  }
}

void IsoTpEndpoint::finishReply(SimTime now) {
  sending_ = false;
  if (log_) log_->replies.add({now, config_.name, std::move(inFlight_), failureText(sender_.failure())});
  inFlight_.clear();
}

void IsoTpEndpoint::poll(SimTime now, std::vector<CANFrame>& out) {
  while (!flowControls_.empty() && flowControls_.front().first <= now) {
    out.push_back(responseFrame(flowControls_.front().second));
    flowControls_.pop_front();
  }
  receiver_.poll(now);
  for (;;) {
    if (sending_) {
      while (auto f = sender_.poll(now)) {
        // Only consecutive frames are counted, from 1, so a loseConsecutive_ of 0 never matches.
        // The dropped frame has already left sender_, which carries on with the next.
        if (isoTpFrameType(*f) == IsoTpFrameType::Consecutive && ++consecutiveSent_ == loseConsecutive_) continue;
        out.push_back(responseFrame(*f));
      }
      if (sender_.busy()) return;
      finishReply(now);
    }
    // Replies leave in queue order: one that is due waits behind an earlier one that is not.
    if (replies_.empty() || replies_.front().due > now) return;
    inFlight_ = std::move(replies_.front().payload);
    loseConsecutive_ = replies_.front().loseConsecutive;
    consecutiveSent_ = 0;
    replies_.pop_front();
    sending_ = true;
    sender_.start(inFlight_, now);
  }
}

std::optional<SimTime> IsoTpEndpoint::nextDue(SimTime) const {
  std::optional<SimTime> next;
  auto consider = [&](std::optional<SimTime> t) {
    if (t && (!next || *t < *next)) next = t;
  };
  if (!flowControls_.empty()) consider(flowControls_.front().first);
  consider(receiver_.nextEvent());
  // A queued reply can't start during a send, and its due time, if already past, would wake the
  // bus for nothing.
  if (sending_) {
    consider(sender_.nextEvent());
  } else if (!replies_.empty()) {
    consider(replies_.front().due);
  }
  return next;
}

ScriptedServer::ScriptedServer(std::vector<ScriptedService> services, std::optional<uint8_t> unknownRequestCode)
    : services_(std::move(services)), unknownRequestCode_(unknownRequestCode) {}

std::vector<ServiceReply> ScriptedServer::handle(std::span<const uint8_t> request, SimTime) {
  for (const auto& s : services_)
    if (std::equal(s.request.begin(), s.request.end(), request.begin(), request.end())) return s.replies;
  // An empty request has no service byte to echo; otherwise 22 F1 90 with code 0x31 gives 7F 22
  // 31.
  if (!unknownRequestCode_ || request.empty()) return {};
  return {ServiceReply{{0x7F, request[0], *unknownRequestCode_}, {}}};
}

}  // namespace twk::sim
