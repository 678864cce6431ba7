/*
 * Turns the run and probe records into JSON text and back. Decoding goes in three stages: parse,
 * insist on an object, then copy fields through the typed readers, where one wrongly typed field
 * fails the whole record and nothing half-filled is handed out. Requests take the first value of
 * the text and accept null, while envelopes must be the whole text and must be objects. Encoding
 * builds ordered objects, so fields appear in the order they are assigned.
 */
#include <nlohmann/json.hpp>

#include <climits>
#include <sstream>

#include "common/text.h"
#include "multibrand/json_form.h"
#include "online/online_records.h"

namespace twk {
namespace {

using json = nlohmann::json;
using multibrand::OrderedJSON;

// The first JSON value of the text; only fixed texts on failure.
Result<json> readFirstValue(std::string_view text) {
  // Blank text is answered before the parser runs, with the same fixed text as input that breaks
  // off.
  if (trimSpace(text).empty()) return {{}, Error(std::string(kJSONEndOfInput))};
  std::istringstream in{std::string(text)};
  json value;
  // The stream operator stops after one complete value, so text after it is neither read nor
  // refused: `{"a":1} x` gives the object.
  try {
    in >> value;
  } catch (const json::parse_error& e) {
    // The position separates cut-off input from bad input: for the 5 bytes `{"a":` the parser
    // fails at byte 6, past the end, and the end-of-input text is chosen.
    return {{}, Error(std::string(e.byte >= text.size() ? kJSONEndOfInput : kJSONSyntax))};
  } catch (const std::exception&) {
    // Some failures are not parse errors, such as a number too large for a double (1e999); they
    // must not escape with the library's own message.
    return {{}, Error(std::string(kJSONSyntax))};
  }
  return {std::move(value), {}};
}

// The whole text as exactly one value.
Result<json> readWholeValue(std::string_view text) {
  text = trimSpace(text);
  if (text.empty()) return {{}, Error(std::string(kJSONEndOfInput))};
  // With exceptions switched off, a failure comes back as a discarded value. Unlike the stream
  // read above, this call also refuses anything after the value.
  json value = json::parse(text.begin(), text.end(), nullptr, false);
  if (value.is_discarded()) return {{}, Error(std::string(kJSONSyntax))};
  return {std::move(value), {}};
}

// Calls set(value) for every key equal to `key` without regard to case, in order.
template <class F>
bool eachField(const json& object, std::string_view key, F&& set) {
  // The walk doesn't stop at the first match, so the last one wins. This json type sorts its keys
  // by byte value: with both "VIN" and "vin" present, "vin" comes later and its value stays.
  for (auto it = object.begin(); it != object.end(); ++it) {
    if (equalsIgnoreCase(it.key(), key) && !set(it.value())) return false;
  }
  return true;
}

bool readTextField(const json& object, std::string_view key, std::string& out) {
  return eachField(object, key, [&](const json& v) {
    // Null counts as absent: out keeps what it held, and the field is not an error. The integer
    // and boolean readers do the same.
    if (v.is_null()) return true;
    if (!v.is_string()) return false;
    out = v.get<std::string>();
    return true;
  });
}

bool readIntField(const json& object, std::string_view key, int& out) {
  return eachField(object, key, [&](const json& v) {
    if (v.is_null()) return true;
    // Non-negative literals are parsed as unsigned and are compared at 64 bits before narrowing.
    // 4294967297 is refused here instead of being cut down to 1.
    if (v.is_number_unsigned()) {
      if (v.get<uint64_t>() > static_cast<uint64_t>(INT_MAX)) return false;
      out = static_cast<int>(v.get<uint64_t>());
      return true;
    }
    // Only negative integers get past this line; a number written as 1.0 is a floating-point value
    // and is refused.
    if (!v.is_number_integer()) return false;
    const auto n = v.get<int64_t>();
    if (n < INT_MIN || n > INT_MAX) return false;
    out = static_cast<int>(n);
    return true;
  });
}

bool readBoolField(const json& object, std::string_view key, bool& out) {
  return eachField(object, key, [&](const json& v) {
    if (v.is_null()) return true;
    if (!v.is_boolean()) return false;
    out = v.get<bool>();
    return true;
  });
}

Error typeError() { return Error(std::string(kJSONFieldType)); }
Error notObject() { return Error(std::string(kJSONNotObject)); }

bool readRunResult(const json& v, OnlineRunResult& r) {
  // A null result leaves the defaults, so it reads as a run that did not succeed.
  if (v.is_null()) return true;
  if (!v.is_object()) return false;
  return readBoolField(v, "ok", r.ok) && readTextField(v, "message", r.message) && readTextField(v, "vin", r.vin) &&
         readTextField(v, "platform", r.platform) && readTextField(v, "interface", r.interface) &&
         readTextField(v, "report_id", r.reportID) && readTextField(v, "report_url", r.reportURL);
}

// Leaving out an empty text loses nothing, since an absent field is read back as empty.
void putIfSet(OrderedJSON& j, const char* key, const std::string& v) {
  if (!v.empty()) j[key] = v;
}

OrderedJSON runResultJSON(const OnlineRunResult& r) {
  OrderedJSON j = OrderedJSON::object();
  j["ok"] = r.ok;
  j["message"] = r.message;
  putIfSet(j, "vin", r.vin);
  putIfSet(j, "platform", r.platform);
  putIfSet(j, "interface", r.interface);
  putIfSet(j, "report_id", r.reportID);
  putIfSet(j, "report_url", r.reportURL);
  return j;
}

std::string compact(const OrderedJSON& j) { return multibrand::dumpJSON(j, -1); }

}  // namespace

Result<OnlineRunRequest> decodeOnlineRunRequest(std::string_view text) {
  auto [v, err] = readFirstValue(text);
  if (err) return {{}, err};
  // A bare null gives a request with default fields and no error. The same holds for `{}`, so
  // callers must check for themselves that the fields they need are filled.
  if (v.is_null()) return {{}, {}};
  if (!v.is_object()) return {{}, notObject()};
  OnlineRunRequest req;
  std::string token;
  if (!readTextField(v, "session_id", req.sessionID) || !readTextField(v, "upload_url", req.uploadURL) ||
      !readTextField(v, "token", token) || !readIntField(v, "language", req.language) ||
      !readTextField(v, "interface", req.interface))
    return {{}, typeError()};
  // The token is wrapped only after every field has been read; the plain string is moved from, not
  // kept beside it.
  req.token = BearerToken(std::move(token));
  return {std::move(req), {}};
}

Result<OnlineProbeWorkerRequest> decodeOnlineProbeWorkerRequest(std::string_view text) {
  auto [v, err] = readFirstValue(text);
  if (err) return {{}, err};
  if (v.is_null()) return {{}, {}};
  if (!v.is_object()) return {{}, notObject()};
  OnlineProbeWorkerRequest req;
  if (!readTextField(v, "interface", req.interface) || !readTextField(v, "read_session_id", req.readSessionID))
    return {{}, typeError()};
  return {std::move(req), {}};
}

Result<std::string> decodeOnlineStringField(std::string_view text, std::string_view key) {
  auto [v, err] = readFirstValue(text);
  if (err) return {{}, err};
  if (v.is_null()) return {{}, {}};
  if (!v.is_object()) return {{}, notObject()};
  std::string out;
  if (!readTextField(v, key, out)) return {{}, typeError()};
  return {std::move(out), {}};
}

Result<OnlineWorkerEnvelope> parseOnlineWorkerEnvelope(std::string_view text) {
  auto [v, err] = readWholeValue(text);
  if (err) return {{}, err};
  if (!v.is_object()) return {{}, notObject()};
  OnlineWorkerEnvelope e;
  // A missing "result" passes and leaves ok false. The error text is read only if the result had
  // the right types.
  const bool ok = eachField(v, "result", [&](const json& r) { return readRunResult(r, e.result); }) &&
                  readTextField(v, "error", e.error);
  if (!ok) return {{}, typeError()};
  return {std::move(e), {}};
}

Result<OnlineProbeWorkerEnvelope> parseOnlineProbeWorkerEnvelope(std::string_view text) {
  text = trimSpace(text);
  if (text.empty()) return {{}, Error(std::string(kJSONEndOfInput))};
  // The probe's fields keep the order the worker wrote them in.
  const OrderedJSON v = OrderedJSON::parse(text.begin(), text.end(), nullptr, false);
  if (v.is_discarded()) return {{}, Error(std::string(kJSONSyntax))};
  if (!v.is_object()) return {{}, notObject()};
  OnlineProbeWorkerEnvelope e;
  for (auto it = v.begin(); it != v.end(); ++it) {
    if (equalsIgnoreCase(it.key(), "result")) {
      // Null skips the field, so the result stays "{}" and the error stays empty.
      if (it->is_null()) continue;
      if (!it->is_object()) return {{}, typeError()};
      // The result is kept as text, so this code needs no knowledge of the probe's fields; only
      // its being an object is checked.
      e.resultJSON = compact(*it);
    } else if (equalsIgnoreCase(it.key(), "error")) {
      if (it->is_null()) continue;
      if (!it->is_string()) return {{}, typeError()};
      e.error = it->get<std::string>();
    }
  }
  return {std::move(e), {}};
}

std::string encodeOnlineRunRequest(const OnlineRunRequest& req) {
  OrderedJSON j = OrderedJSON::object();
  j["session_id"] = req.sessionID;
  j["upload_url"] = req.uploadURL;
  // The encoded line carries the token in plain form, so it must not be written to a log or an
  // error text.
  j["token"] = req.token.secretValue();
  j["language"] = req.language;
  putIfSet(j, "interface", req.interface);
  return compact(j);
}

std::string encodeOnlineProbeWorkerRequest(const OnlineProbeWorkerRequest& req) {
  OrderedJSON j = OrderedJSON::object();
  j["interface"] = req.interface;
  putIfSet(j, "read_session_id", req.readSessionID);
  return compact(j);
}

std::string encodeOnlineRunResult(const OnlineRunResult& r) { return compact(runResultJSON(r)); }

std::string encodeOnlineWorkerEnvelope(const OnlineWorkerEnvelope& e) {
  OrderedJSON j = OrderedJSON::object();
  j["result"] = runResultJSON(e.result);
  putIfSet(j, "error", e.error);
  return compact(j);
}

std::string encodeOnlineProbeWorkerEnvelope(const OnlineProbeWorkerEnvelope& e) {
  OrderedJSON j = OrderedJSON::object();
  // Text that doesn't parse is replaced by an empty object, which keeps the envelope itself valid
  // JSON and still delivers the error text.
  OrderedJSON result = OrderedJSON::parse(e.resultJSON, nullptr, false);
  j["result"] = result.is_discarded() ? OrderedJSON::object() : result;
  putIfSet(j, "error", e.error);
  return compact(j);
}

}  // namespace twk
