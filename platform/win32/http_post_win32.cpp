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
  Exchange x;
  if (Error err = openExchange(x, L"POST", post.host, post.port, post.https, post.target, post.limit))
    return {{}, err};
  const HINTERNET request = x.request.get();
  std::wstring headers;
  for (const auto& [k, v] : post.headers) headers += wide(k) + L": " + wide(v) + L"\r\n";
  if (!api.send(request, headers.c_str(), static_cast<DWORD>(headers.size()),
                const_cast<char*>(post.body.data()), static_cast<DWORD>(post.body.size()),
                static_cast<DWORD>(post.body.size()), 0))
    return {{}, lastError("WinHttpSendRequest")};
  auto [status, statusErr] = receiveStatus(request);
  if (statusErr) return {{}, statusErr};
  HttpReply reply;
  reply.status = static_cast<int>(status);
  reply.reason = narrow(queryText(request, WINHTTP_QUERY_STATUS_TEXT));
  char buffer[8192];
  while (reply.body.size() < post.replyLimit) {
    DWORD n = 0;
    const DWORD want = static_cast<DWORD>(std::min(sizeof buffer, post.replyLimit - reply.body.size()));
    if (!api.read(request, buffer, want, &n)) return {{}, lastError("WinHttpReadData")};
    if (n == 0) break;
    reply.body.append(buffer, n);
  }
  return {std::move(reply), {}};
}

}  // namespace twk::platform
