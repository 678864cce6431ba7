/*
 * Writes the simulation log as a single line of JSON text, one list per kind of record and oldest
 * first, with times as microsecond counts and payloads as hex text. It only reads the log, so it
 * can be called repeatedly during a run.
 */
#include "sim/sim_log.h"

#include <nlohmann/json.hpp>

#include "common/hex.h"

namespace twk::sim {

std::string simLogJSON(const SimLog& log) {
  using json = nlohmann::json;
  json out = json::object();
  // The reference points into out, so the records are appended in place without a copy of the list
  // at the end.
  json& sent = out["sent"] = json::array();
  for (const auto& r : log.sent.records())
    sent.push_back({{"time_us", r.time.count()},
                    {"bus", busPinsText(r.pins)},
                    {"on_bus", r.onBus},
                    {"protocol", r.protocolID},
                    {"tx_flags", r.txFlags},
                    {"id", r.id},
                    {"extended", r.extended},
                    {"data", hexBytes(r.data.span())}});
  json& calls = out["calls"] = json::array();
  // The arguments are stored as JSON text; parsing them back nests them as values instead of one
  // quoted string.
  for (const auto& r : log.calls.records())
    calls.push_back({{"time_us", r.time.count()},
                     {"function", r.function},
                     {"status", r.status},
                     {"args", json::parse(r.args, nullptr, false)}});
  json& requests = out["requests"] = json::array();
  for (const auto& r : log.requests.records())
    requests.push_back({{"time_us", r.time.count()},
                        {"server", r.server},
                        {"request_id", r.requestID},
                        {"response_id", r.responseID},
                        {"request", hexBytes(r.request)}});
  json& replies = out["replies"] = json::array();
  for (const auto& r : log.replies.records())
    replies.push_back({{"time_us", r.time.count()},
                       {"server", r.server},
                       {"reply", hexBytes(r.reply)},
                       {"outcome", r.outcome}});
  json& violations = out["tx_violations"] = json::array();
  for (const auto& r : log.txViolations.records())
    violations.push_back({{"time_us", r.time.count()},
                          {"checker", r.checker},
                          {"id", r.id},
                          {"data", hexBytes(r.data.span())},
                          {"why", r.why}});
  // A count above zero means the beginning of that list is missing: after 100005 sent frames the
  // list holds the last 100000 and this shows 5.
  out["dropped"] = {{"sent", log.sent.dropped()},
                    {"calls", log.calls.dropped()},
                    {"requests", log.requests.dropped()},
                    {"replies", log.replies.dropped()}};
  // Bytes that are not valid UTF-8 in a text are replaced; by default dump() would throw on them.
  return out.dump(-1, ' ', false, json::error_handler_t::replace);
}

}  // namespace twk::sim
