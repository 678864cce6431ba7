#pragma once
// The records that cross the process boundary between the agent and its
// workers, and the agent's "/run" reply. Decoders give the program's own fixed
// texts on failure: a decoder's message could quote the input, and the token
// may be in it.
#include <string>
#include <string_view>

#include "common/error.h"
#include "online/online_requests.h"

namespace twk {

struct OnlineRunResult {
  bool ok = false;
  std::string message;
  std::string vin;        // left out when empty
  std::string platform;   // left out when empty
  std::string interface;  // left out when empty
  std::string reportID;   // left out when empty
  std::string reportURL;  // left out when empty
};

struct OnlineProbeWorkerRequest {
  std::string interface;
  std::string readSessionID;  // left out when empty
};

struct OnlineWorkerEnvelope {
  OnlineRunResult result;
  std::string error;  // left out when empty; a failure whatever the result holds
};

// The probe worker's envelope; the result is the probe's JSON object as written.
struct OnlineProbeWorkerEnvelope {
  std::string resultJSON = "{}";
  std::string error;
};

// The first JSON value of the text, keys matched without regard to case,
// unknown keys ignored. Error texts are fixed (kJSON...).
Result<OnlineRunRequest> decodeOnlineRunRequest(std::string_view text);
Result<OnlineProbeWorkerRequest> decodeOnlineProbeWorkerRequest(std::string_view text);
// The "read_session_id" of a "/probe" body, or the "interface" of an "/interface" body.
Result<std::string> decodeOnlineStringField(std::string_view text, std::string_view key);

// The whole text must be one envelope (surrounding white space allowed).
Result<OnlineWorkerEnvelope> parseOnlineWorkerEnvelope(std::string_view text);
Result<OnlineProbeWorkerEnvelope> parseOnlineProbeWorkerEnvelope(std::string_view text);

// Compact JSON, one line, no line feed.
std::string encodeOnlineRunRequest(const OnlineRunRequest& req);
std::string encodeOnlineProbeWorkerRequest(const OnlineProbeWorkerRequest& req);
std::string encodeOnlineRunResult(const OnlineRunResult& r);
std::string encodeOnlineWorkerEnvelope(const OnlineWorkerEnvelope& e);
std::string encodeOnlineProbeWorkerEnvelope(const OnlineProbeWorkerEnvelope& e);

inline constexpr std::string_view kJSONEndOfInput = "unexpected end of JSON input";
inline constexpr std::string_view kJSONSyntax = "invalid JSON";
inline constexpr std::string_view kJSONNotObject = "the request is not a JSON object";
inline constexpr std::string_view kJSONFieldType = "a field of the request has the wrong type";
inline constexpr std::string_view kJSONTooLarge = "the request is larger than allowed";
inline constexpr std::string_view kJSONTrailing = "more than one JSON value";

}  // namespace twk
