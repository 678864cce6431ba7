#pragma once
// Fetching the driver package: every address on the way, the first and each
// redirect, must be https; plain http only to this computer (tests), and a
// redirect never leaves https for http.
#include <chrono>
#include <cstdint>
#include <functional>
#include <string>
#include <string_view>

#include "common/error.h"
#include "platform/http_get.h"

namespace twk {

struct PackageAddress {
  bool https = true;
  std::string host;
  int port = 0;        // 0 when not written
  std::string target;  // path and query, "/" at least
};

// scheme "://" host [":" port] [path]; no user information, no fragment, ASCII only.
Result<PackageAddress> parsePackageAddress(std::string_view text);

// localhost, 127.0.0.0/8 and [::1].
bool isLoopbackHost(std::string_view host);

using PackageFetch = std::function<Result<platform::HttpGetReply>(const platform::HttpGet&)>;

struct DownloadLimits {
  std::chrono::milliseconds whole{600000};  // request, redirects and body together
  uint64_t bodyBytes = 1ull << 30;
  int redirects = 10;
};

// The package's bytes. Errors: the address refused as it stands, or
// "pobieranie sterownika: ..." for a failed exchange or a refused redirect,
// or "serwer sterownika zwrócił HTTP <status>".
Result<std::string> downloadDriverPackage(std::string_view url, const DownloadLimits& limits,
                                          const PackageFetch& fetch = platform::httpGet);

}  // namespace twk
