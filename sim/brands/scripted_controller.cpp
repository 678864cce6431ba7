/*
 * Runs each request through the same steps: log it, check the service, pick a script, then build
 * the reply with the make's answer(). Scripts replace, delay or precede that reply, and their
 * remaining uses are stored between calls.
 */
#include "sim/brands/scripted_controller.h"

#include <algorithm>

namespace twk::sim {

std::vector<uint8_t> negativeResponse(uint8_t service, uint8_t code) { return {0x7F, service, code}; }

void ScriptedController::script(std::vector<uint8_t> requestPrefix, ReplyScript script) {
  scripts_.push_back(Entry{std::move(requestPrefix), script});
}

std::vector<ServiceReply> ScriptedController::handle(std::span<const uint8_t> request, SimTime now) {
  // Logged before any early return, so refused and silenced requests also show up in requests().
  log_.record(request, now);
  if (request.empty()) return {};
  const uint8_t service = request[0];
  if (!supportsService(service)) return {ServiceReply{negativeResponse(service, 0x11)}};

  const ReplyScript* active = nullptr;
  // The earliest added match wins. A count of 0 is used up, a negative one never runs out, and an
  // empty prefix matches every request.
  for (Entry& e : scripts_) {
    if (e.script.times == 0 || e.prefix.size() > request.size()) continue;
    if (!std::equal(e.prefix.begin(), e.prefix.end(), request.begin())) continue;
    if (e.script.times > 0) --e.script.times;
    // Points into scripts_, so answer() must not add or clear scripts while this call runs.
    active = &e.script;
    break;
  }
  if (active && active->kind == ReplyScript::Kind::Silent) return {};
  if (active && active->kind == ReplyScript::Kind::Negative) {
    return {ServiceReply{negativeResponse(service, active->negativeCode), latency}};
  }

  std::optional<std::vector<uint8_t>> positive =
      active && active->kind == ReplyScript::Kind::AnswerAs ? answer(active->answerAs, now) : answer(request, now);
  ServiceReply real{positive ? std::move(*positive) : negativeResponse(service, 0x31)};
  real.delay = latency;
  if (!active || active->kind == ReplyScript::Kind::AnswerAs) return {real};
  if (active->kind == ReplyScript::Kind::LoseConsecutive) {
    real.loseConsecutive = active->frame;
    return {real};
  }
  if (active->kind == ReplyScript::Kind::Late) {
    real.delay = latency + active->delay;
    return {real};
  }
  std::vector<ServiceReply> replies;
  // The first pending reply comes after latency and the rest after the script's delay: with 15 ms,
  // 100 ms and a count of 2, the delays are 15, 100 and 100 ms for the real reply.
  for (int i = 0; i < active->pendingCount; ++i) {
    replies.push_back(ServiceReply{negativeResponse(service, 0x78), i == 0 ? latency : active->delay});
  }
  real.delay = active->delay;
  replies.push_back(std::move(real));
  return replies;
}

}  // namespace twk::sim
