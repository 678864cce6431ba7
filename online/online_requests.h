#pragma once
// The run request that the page posts to "/run" and that the run worker reads
// from its standard input, and its checks.
#include <cstddef>
#include <string>

#include "common/error.h"
#include "online/bearer_token.h"

namespace twk {

inline constexpr std::size_t kMaxSessionIDBytes = 128;
inline constexpr std::size_t kMaxTokenBytes = 16 * 1024;
inline constexpr std::size_t kMaxUploadURLBytes = 2 * 1024;

struct OnlineRunRequest {
  std::string sessionID;
  std::string uploadURL;
  BearerToken token;
  int language = 0;
  std::string interface;  // replaced by the listener's own link
};

// Nothing, or an error whose text is the message of the first rule broken, in
// the request's language: "missing_session", "bad_request" (a field past its
// limit, a control character in the session, a token shorter than
// kMinLogSecretCharacters or holding anything but visible ASCII), "bad_server",
// "https_required".
Error validateOnlineRunRequest(const OnlineRunRequest& req);

// The validation, and for a request that passes it, its token kept out of the
// log from now on. The agent and the run worker take every request through here.
Error acceptOnlineRunRequest(const OnlineRunRequest& req);

}  // namespace twk
