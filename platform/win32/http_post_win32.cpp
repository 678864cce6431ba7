// The POST of the Windows build: WinHTTP, bound from System32 on first use.
// WinHTTP verifies the certificate chain and the host name itself; nothing
// here turns that off.
#include <windows.h>
#include <winhttp.h>

#include <chrono>

#include "common/errorf.h"
#include "platform/http_post.h"
#include "platform/win32/wide.h"
#include "platform/win32/winhttp_api.h"

namespace twk::platform {

using namespace winhttp;

namespace {

Result<HttpReply> postSteps(LimitedExchange& x, const std::wstring& headers, const std::string& body,
                            std::size_t replyLimit) {
  const WinHttp& api = winHttp();
  if (Error err = x.beforeStep()) return {{}, err};
  if (!api.send(x.request(), headers.c_str(), static_cast<DWORD>(headers.size()), const_cast<char*>(body.data()),
                static_cast<DWORD>(body.size()), static_cast<DWORD>(body.size()), 0))
    return {{}, x.failed(lastError("WinHttpSendRequest"))};
  if (Error err = x.beforeStep()) return {{}, err};
  auto [status, statusErr] = receiveStatus(x.request());
  if (statusErr) return {{}, x.failed(statusErr)};
  HttpReply reply;
  reply.status = static_cast<int>(status);
  // The reason phrase as the peer sent it, like the body: the log and its
  // scrubbing then read the same bytes in every build.
  reply.reason = headerBytes(queryText(x.request(), WINHTTP_QUERY_STATUS_TEXT));
  char buffer[8192];
  while (reply.body.size() < replyLimit) {
    if (Error err = x.beforeStep()) return {{}, err};
    DWORD n = 0;
    const DWORD want = static_cast<DWORD>(std::min(sizeof buffer, replyLimit - reply.body.size()));
    if (!api.read(x.request(), buffer, want, &n)) return {{}, x.failed(lastError("WinHttpReadData"))};
    if (n == 0) break;
    reply.body.append(buffer, n);
  }
  return {std::move(reply), {}};
}

}  // namespace

Result<HttpReply> httpPost(const HttpPost& post) {
  // The lines are joined below with CR LF: none of them may hold one of its own.
  if (Error err = checkHttpHeaders(post.headers)) return {{}, err};
  auto limited = std::make_shared<LimitedExchange>(std::chrono::steady_clock::now() + post.limit);
  if (Error err = openExchange(limited->x, L"POST", post.host, post.port, post.https, post.target, post.limit))
    return {{}, err};
  std::wstring headers;
  for (const auto& [k, v] : post.headers) headers += wide(k) + L": " + wide(v) + L"\r\n";
  // The steps may outlive this call: they hold their own copy of the body.
  return runWithinDeadline<HttpReply>(
      limited, [headers = std::move(headers), body = post.body, replyLimit = post.replyLimit](LimitedExchange& x) {
        return postSteps(x, headers, body, replyLimit);
      });
}

}  // namespace twk::platform
