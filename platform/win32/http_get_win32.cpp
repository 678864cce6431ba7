// The GET of the Windows build: WinHTTP verifies the certificate chain and the
// host name itself; nothing here turns that off. Redirects come back to the
// caller, which judges each address.
#include <windows.h>
#include <winhttp.h>

#include <chrono>
#include <cwchar>

#include "platform/http_get.h"
#include "platform/win32/wide.h"
#include "platform/win32/winhttp_api.h"

namespace twk::platform {

using namespace winhttp;

namespace {

// Sends the request, reads the status, then the body, asking beforeStep ahead of each blocking
// call so that its error ends the exchange. An oversized body is a successful Result with tooLarge
// set and an empty body, so callers must look at that flag.
Result<HttpGetReply> getSteps(LimitedExchange& x, uint64_t bodyLimit) {
  const WinHttp& api = winHttp();
  if (Error err = x.beforeStep()) return {{}, err};
  if (!api.send(x.request(), WINHTTP_NO_ADDITIONAL_HEADERS, 0, WINHTTP_NO_REQUEST_DATA, 0, 0, 0))
    return {{}, x.failed(lastError("WinHttpSendRequest"))};
  if (Error err = x.beforeStep()) return {{}, err};
  auto [status, statusErr] = receiveStatus(x.request());
  if (statusErr) return {{}, x.failed(statusErr)};
  HttpGetReply reply;
  reply.status = static_cast<int>(status);
  reply.location = narrow(queryText(x.request(), WINHTTP_QUERY_LOCATION));
  // A redirect returns with its status and location; its body is not read.
  if (reply.status >= 300 && reply.status < 400) return {std::move(reply), {}};
  const std::wstring length = queryText(x.request(), WINHTTP_QUERY_CONTENT_LENGTH);
  if (!length.empty()) {
    const uint64_t declared = std::wcstoull(length.c_str(), nullptr, 10);
    // A declared length over the limit ends the exchange before any body is read. Without the
    // header, or when it understates the body, the check in the read loop decides.
    if (declared > bodyLimit) {
      reply.tooLarge = true;
      return {std::move(reply), {}};
    }
    reply.body.reserve(static_cast<size_t>(declared));
  }
  std::string buffer(1 << 16, '\0');
  for (;;) {
    if (Error err = x.beforeStep()) return {{}, err};
    DWORD n = 0;
    if (!api.read(x.request(), buffer.data(), static_cast<DWORD>(buffer.size()), &n))
      return {{}, x.failed(lastError("WinHttpReadData"))};
    if (n == 0) break;
    // With a limit of 1000 and 900 bytes held, a read of 200 is too much; a read of 100 still
    // fits.
    if (reply.body.size() + n > bodyLimit) {
      reply.tooLarge = true;
      reply.body.clear();
      reply.body.shrink_to_fit();
      break;
    }
    reply.body.append(buffer.data(), n);
  }
  return {std::move(reply), {}};
}

}  // namespace

Result<HttpGetReply> httpGet(const HttpGet& get) {
  // The deadline is fixed before the exchange is opened, so the time spent opening counts against
  // it.
  auto limited = std::make_shared<LimitedExchange>(std::chrono::steady_clock::now() + get.limit);
  if (Error err = openExchange(limited->x, L"GET", get.host, get.port, get.https, get.target, get.limit))
    return {{}, err};
  return runWithinDeadline<HttpGetReply>(
      limited, [bodyLimit = get.bodyLimit](LimitedExchange& x) { return getSteps(x, bodyLimit); });
}

}  // namespace twk::platform
