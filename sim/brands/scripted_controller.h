#pragma once
// A simulated battery controller at the service level: it records every
// request, answers from its make's layouts, and can be scripted to answer a
// chosen request negatively, with "response pending" first, late, or not at all.
#include <chrono>
#include <cstdint>
#include <optional>
#include <span>
#include <vector>

#include "sim/brands/request_policy.h"
#include "sim/node.h"

namespace twk::sim {

struct ReplyScript {
  enum class Kind : uint8_t { Negative, PendingThenReply, Late, Silent, LoseConsecutive, AnswerAs };
  Kind kind = Kind::Silent;
  uint8_t negativeCode = 0x22;                      // Negative: the response code after 7F sid
  int pendingCount = 1;                             // PendingThenReply: how many 7F sid 78 first
  std::chrono::milliseconds delay{0};               // Late: before the reply; PendingThenReply: between replies
  int times = -1;                                   // how many matching requests it applies to; -1 every one
  int frame = 0;                                    // LoseConsecutive: the 1-based consecutive frame lost
  std::vector<uint8_t> answerAs;                    // AnswerAs: answered with the reply to this request instead

  static ReplyScript negative(uint8_t code, int times = -1) { return {Kind::Negative, code, 0, {}, times}; }
  static ReplyScript pending(int count, std::chrono::milliseconds gap, int times = -1) {
    return {Kind::PendingThenReply, 0, count, gap, times};
  }
  static ReplyScript late(std::chrono::milliseconds delay, int times = -1) { return {Kind::Late, 0, 0, delay, times}; }
  static ReplyScript silent(int times = -1) { return {Kind::Silent, 0, 0, {}, times}; }
  static ReplyScript loseConsecutive(int frame, int times = -1) { return {Kind::LoseConsecutive, 0, 0, {}, times, frame}; }
  static ReplyScript answerWith(std::vector<uint8_t> otherRequest, int times = -1) {
    return {Kind::AnswerAs, 0, 0, {}, times, 0, std::move(otherRequest)};
  }
};

class ScriptedController : public DiagnosticServer {
 public:
  std::vector<ServiceReply> handle(std::span<const uint8_t> request, SimTime now) override;

  // Applies to requests that begin with these bytes (e.g. 22 01 01); the first
  // script that matches and has uses left wins.
  void script(std::vector<uint8_t> requestPrefix, ReplyScript script);
  void clearScripts() { scripts_.clear(); }

  const RequestLog& requests() const { return log_; }
  // Time from a request to the first reply (the controller's processing time).
  std::chrono::milliseconds latency{0};
  virtual ReadOnlyPolicy policy() const { return {}; }

  // The positive reply of this make, or none for a request it does not know
  // (answered 7F sid 11 for an unknown service, 7F sid 31 otherwise).
  virtual std::optional<std::vector<uint8_t>> answer(std::span<const uint8_t> request, SimTime now) = 0;

 protected:
  // Services the make supports at all; others get "service not supported".
  virtual bool supportsService(uint8_t service) const = 0;

 private:
  struct Entry {
    std::vector<uint8_t> prefix;
    ReplyScript script;
  };
  RequestLog log_;
  std::vector<Entry> scripts_;
};

std::vector<uint8_t> negativeResponse(uint8_t service, uint8_t code);

}  // namespace twk::sim
