#pragma once
// One HTTP POST with a whole body in memory: https with the certificate chain
// and the host name verified and TLS 1.2 or newer, or plain http. Redirects
// are never followed: a 3xx is handed back like any other status. A header
// that checkHttpHeaders refuses fails the POST before anything is sent.
#include <chrono>
#include <cstddef>
#include <string>
#include <utility>
#include <vector>

#include "common/error.h"
#include "platform/http_headers.h"

namespace twk::platform {

struct HttpPost {
  bool https = true;
  std::string host;
  int port = 0;        // 0: the scheme's own
  std::string target;  // path and query, "/" at least
  HttpHeaders headers;
  std::string body;
  std::chrono::milliseconds limit{45000};  // the whole exchange
  std::size_t replyLimit = 262144;         // bytes of the reply body kept
};

struct HttpReply {
  int status = 0;
  std::string reason;
  std::string body;  // at most replyLimit bytes
};

Result<HttpReply> httpPost(const HttpPost& post);

}  // namespace twk::platform
