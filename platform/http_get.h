#pragma once
// One HTTP GET whose body is kept in memory up to a cap: https with the
// certificate chain and the host name verified and TLS 1.2 or newer, or plain
// http. Redirects are never followed: a 3xx comes back with its Location, for
// the caller to judge.
#include <chrono>
#include <cstdint>
#include <string>

#include "common/error.h"

namespace twk::platform {

struct HttpGet {
  bool https = true;
  std::string host;
  int port = 0;        // 0: the scheme's own
  std::string target;  // path and query, "/" at least
  std::chrono::milliseconds limit{60000};  // the whole exchange
  uint64_t bodyLimit = 1ull << 30;         // a larger body is not taken
};

struct HttpGetReply {
  int status = 0;
  std::string location;  // of a redirect
  bool tooLarge = false; // the body passed bodyLimit (by its length or while read); body is then empty
  std::string body;
};

Result<HttpGetReply> httpGet(const HttpGet& get);

}  // namespace twk::platform
