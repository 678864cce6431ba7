// The POST of the Windows build: WinHTTP, bound from System32 on first use.
// WinHTTP verifies the certificate chain and the host name itself; nothing
// here turns that off.
#include <windows.h>
#include <winhttp.h>

#include "common/errorf.h"
#include "platform/http_post.h"
#include "platform/win32/wide.h"
#include "platform/win32/winhttp_api.h"

namespace twk::platform {

using namespace winhttp;

Result<HttpReply> httpPost(const HttpPost& post) {
  const WinHttp& api = winHttp();
  Handle session;
  if (Error err = openSession(session, post.limit)) return {{}, err};
  const INTERNET_PORT port = static_cast<INTERNET_PORT>(
      post.port ? post.port : (post.https ? INTERNET_DEFAULT_HTTPS_PORT : INTERNET_DEFAULT_HTTP_PORT));
  Handle connection(api.connect(session.get(), wide(post.host).c_str(), port, 0));
  if (!connection) return {{}, lastError("WinHttpConnect")};
  const std::wstring target = wide(post.target.empty() ? "/" : post.target);
  Handle request(api.openRequest(connection.get(), L"POST", target.c_str(), nullptr, WINHTTP_NO_REFERER,
                                 WINHTTP_DEFAULT_ACCEPT_TYPES, post.https ? WINHTTP_FLAG_SECURE : 0));
  if (!request) return {{}, lastError("WinHttpOpenRequest")};
  // The token must never travel to another host: a redirect is the answer, not followed.
  DWORD never = WINHTTP_OPTION_REDIRECT_POLICY_NEVER;
  if (!api.setOption(request.get(), WINHTTP_OPTION_REDIRECT_POLICY, &never, sizeof never))
    return {{}, lastError("WinHttpSetOption(redirect)")};
  DWORD noCredentials = WINHTTP_AUTOLOGON_SECURITY_LEVEL_HIGH;
  api.setOption(request.get(), WINHTTP_OPTION_AUTOLOGON_POLICY, &noCredentials, sizeof noCredentials);
  std::wstring headers;
  for (const auto& [k, v] : post.headers) headers += wide(k) + L": " + wide(v) + L"\r\n";
  if (!api.send(request.get(), headers.c_str(), static_cast<DWORD>(headers.size()),
                const_cast<char*>(post.body.data()), static_cast<DWORD>(post.body.size()),
                static_cast<DWORD>(post.body.size()), 0))
    return {{}, lastError("WinHttpSendRequest")};
  if (!api.receive(request.get(), nullptr)) return {{}, lastError("WinHttpReceiveResponse")};
  DWORD status = 0, size = sizeof status;
  if (!api.queryHeaders(request.get(), WINHTTP_QUERY_STATUS_CODE | WINHTTP_QUERY_FLAG_NUMBER, nullptr, &status,
                        &size, nullptr))
    return {{}, lastError("WinHttpQueryHeaders")};
  HttpReply reply;
  reply.status = static_cast<int>(status);
  reply.reason = narrow(queryText(request.get(), WINHTTP_QUERY_STATUS_TEXT));
  char buffer[8192];
  while (reply.body.size() < post.replyLimit) {
    DWORD n = 0;
    const DWORD want = static_cast<DWORD>(std::min(sizeof buffer, post.replyLimit - reply.body.size()));
    if (!api.read(request.get(), buffer, want, &n)) return {{}, lastError("WinHttpReadData")};
    if (n == 0) break;
    reply.body.append(buffer, n);
  }
  return {std::move(reply), {}};
}

}  // namespace twk::platform
