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
  Handle session;
  if (Error err = openSession(session, get.limit)) return {{}, err};
  const INTERNET_PORT port = static_cast<INTERNET_PORT>(
      get.port ? get.port : (get.https ? INTERNET_DEFAULT_HTTPS_PORT : INTERNET_DEFAULT_HTTP_PORT));
  Handle connection(api.connect(session.get(), wide(get.host).c_str(), port, 0));
  if (!connection) return {{}, lastError("WinHttpConnect")};
  const std::wstring target = wide(get.target.empty() ? "/" : get.target);
  Handle request(api.openRequest(connection.get(), L"GET", target.c_str(), nullptr, WINHTTP_NO_REFERER,
                                 WINHTTP_DEFAULT_ACCEPT_TYPES, get.https ? WINHTTP_FLAG_SECURE : 0));
  if (!request) return {{}, lastError("WinHttpOpenRequest")};
  DWORD never = WINHTTP_OPTION_REDIRECT_POLICY_NEVER;
  if (!api.setOption(request.get(), WINHTTP_OPTION_REDIRECT_POLICY, &never, sizeof never))
    return {{}, lastError("WinHttpSetOption(redirect)")};
  DWORD noCredentials = WINHTTP_AUTOLOGON_SECURITY_LEVEL_HIGH;
  api.setOption(request.get(), WINHTTP_OPTION_AUTOLOGON_POLICY, &noCredentials, sizeof noCredentials);
  if (!api.send(request.get(), WINHTTP_NO_ADDITIONAL_HEADERS, 0, WINHTTP_NO_REQUEST_DATA, 0, 0, 0))
    return {{}, lastError("WinHttpSendRequest")};
  if (!api.receive(request.get(), nullptr)) return {{}, lastError("WinHttpReceiveResponse")};
  DWORD status = 0, size = sizeof status;
  if (!api.queryHeaders(request.get(), WINHTTP_QUERY_STATUS_CODE | WINHTTP_QUERY_FLAG_NUMBER, nullptr, &status,
                        &size, nullptr))
    return {{}, lastError("WinHttpQueryHeaders")};
  HttpGetReply reply;
  reply.status = static_cast<int>(status);
  reply.location = narrow(queryText(request.get(), WINHTTP_QUERY_LOCATION));
  if (reply.status >= 300 && reply.status < 400) return {std::move(reply), {}};
  const std::wstring length = queryText(request.get(), WINHTTP_QUERY_CONTENT_LENGTH);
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
    if (!api.read(request.get(), buffer.data(), static_cast<DWORD>(buffer.size()), &n))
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
