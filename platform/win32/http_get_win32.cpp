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

Result<HttpGetReply> httpGet(const HttpGet& get) {
  const auto deadline = std::chrono::steady_clock::now() + get.limit;
  const WinHttp& api = winHttp();
  Exchange x;
  if (Error err = openExchange(x, L"GET", get.host, get.port, get.https, get.target, get.limit)) return {{}, err};
  const HINTERNET request = x.request.get();
  if (!api.send(request, WINHTTP_NO_ADDITIONAL_HEADERS, 0, WINHTTP_NO_REQUEST_DATA, 0, 0, 0))
    return {{}, lastError("WinHttpSendRequest")};
  auto [status, statusErr] = receiveStatus(request);
  if (statusErr) return {{}, statusErr};
  HttpGetReply reply;
  reply.status = static_cast<int>(status);
  reply.location = narrow(queryText(request, WINHTTP_QUERY_LOCATION));
  if (reply.status >= 300 && reply.status < 400) return {std::move(reply), {}};
  const std::wstring length = queryText(request, WINHTTP_QUERY_CONTENT_LENGTH);
  if (!length.empty()) {
    const uint64_t declared = std::wcstoull(length.c_str(), nullptr, 10);
    if (declared > get.bodyLimit) {
      reply.tooLarge = true;
      return {std::move(reply), {}};
    }
    reply.body.reserve(static_cast<size_t>(declared));
  }
  std::string buffer(1 << 16, '\0');
  for (;;) {
    DWORD n = 0;
    if (!api.read(request, buffer.data(), static_cast<DWORD>(buffer.size()), &n))
      return {{}, lastError("WinHttpReadData")};
    if (n == 0) break;
    // The time limits of WinHTTP hold per step; the limit holds for the whole body.
    if (std::chrono::steady_clock::now() > deadline) return {{}, Error("WinHttpReadData: the time limit passed")};
    if (reply.body.size() + n > get.bodyLimit) {
      reply.tooLarge = true;
      reply.body.clear();
      reply.body.shrink_to_fit();
      break;
    }
    reply.body.append(buffer.data(), n);
  }
  return {std::move(reply), {}};
}

}  // namespace twk::platform
