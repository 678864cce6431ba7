#pragma once
// A strict reading of the web addresses that reach the agent from outside: the
// page's origin and the upload address. Anything a lenient parser would
// reinterpret (userinfo, backslashes, blanks, controls, percent signs in the
// host, non-ASCII) is refused rather than guessed at.
#include <string>
#include <string_view>

#include "common/error.h"

namespace twk {

struct WebAddress {
  std::string scheme;  // lower case
  std::string host;    // as written
  int port = 0;        // 0 when not written
  std::string rest;    // path and query, from the first "/" or "?" on
};

// scheme "://" host [":" port] and nothing else.
Result<WebAddress> parseWebOrigin(std::string_view text);

// scheme "://" host [":" port] [path] ["?" query]; a fragment is refused.
Result<WebAddress> parseUploadAddress(std::string_view text);

}  // namespace twk
