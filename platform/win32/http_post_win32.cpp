// The POST of the Windows build: WinHTTP, bound from System32 on first use.
// WinHTTP verifies the certificate chain and the host name itself; nothing
// here turns that off.
#include <windows.h>
#include <winhttp.h>

#include "common/errorf.h"
#include "platform/http_post.h"
#include "platform/win32/system_library.h"
#include "platform/win32/wide.h"

namespace twk::platform {
namespace {

using OpenFn = HINTERNET(WINAPI*)(LPCWSTR, DWORD, LPCWSTR, LPCWSTR, DWORD);
using ConnectFn = HINTERNET(WINAPI*)(HINTERNET, LPCWSTR, INTERNET_PORT, DWORD);
using OpenRequestFn = HINTERNET(WINAPI*)(HINTERNET, LPCWSTR, LPCWSTR, LPCWSTR, LPCWSTR, LPCWSTR*, DWORD);
using SetOptionFn = BOOL(WINAPI*)(HINTERNET, DWORD, LPVOID, DWORD);
using SetTimeoutsFn = BOOL(WINAPI*)(HINTERNET, int, int, int, int);
using SendFn = BOOL(WINAPI*)(HINTERNET, LPCWSTR, DWORD, LPVOID, DWORD, DWORD, DWORD_PTR);
using ReceiveFn = BOOL(WINAPI*)(HINTERNET, LPVOID);
using QueryHeadersFn = BOOL(WINAPI*)(HINTERNET, DWORD, LPCWSTR, LPVOID, LPDWORD, LPDWORD);
using ReadFn = BOOL(WINAPI*)(HINTERNET, LPVOID, DWORD, LPDWORD);
using CloseFn = BOOL(WINAPI*)(HINTERNET);

struct WinHttp {
  OpenFn open = systemProc<OpenFn>(L"winhttp.dll", "WinHttpOpen");
  ConnectFn connect = systemProc<ConnectFn>(L"winhttp.dll", "WinHttpConnect");
  OpenRequestFn openRequest = systemProc<OpenRequestFn>(L"winhttp.dll", "WinHttpOpenRequest");
  SetOptionFn setOption = systemProc<SetOptionFn>(L"winhttp.dll", "WinHttpSetOption");
  SetTimeoutsFn setTimeouts = systemProc<SetTimeoutsFn>(L"winhttp.dll", "WinHttpSetTimeouts");
  SendFn send = systemProc<SendFn>(L"winhttp.dll", "WinHttpSendRequest");
  ReceiveFn receive = systemProc<ReceiveFn>(L"winhttp.dll", "WinHttpReceiveResponse");
  QueryHeadersFn queryHeaders = systemProc<QueryHeadersFn>(L"winhttp.dll", "WinHttpQueryHeaders");
  ReadFn read = systemProc<ReadFn>(L"winhttp.dll", "WinHttpReadData");
  CloseFn close = systemProc<CloseFn>(L"winhttp.dll", "WinHttpCloseHandle");
  bool complete() const {
    return open && connect && openRequest && setOption && setTimeouts && send && receive && queryHeaders && read &&
           close;
  }
};

const WinHttp& winHttp() {
  static const WinHttp api;
  return api;
}

class Handle {
 public:
  explicit Handle(HINTERNET h) : h_(h) {}
  ~Handle() {
    if (h_) winHttp().close(h_);
  }
  Handle(const Handle&) = delete;
  Handle& operator=(const Handle&) = delete;
  HINTERNET get() const { return h_; }
  explicit operator bool() const { return h_ != nullptr; }

 private:
  HINTERNET h_;
};

Error lastError(std::string_view what) { return errorf("{}: {}", what, systemErrorText(GetLastError())); }

std::wstring queryText(HINTERNET request, DWORD info) {
  DWORD size = 0;
  winHttp().queryHeaders(request, info, nullptr, nullptr, &size, nullptr);
  if (size == 0) return {};
  std::wstring text(size / sizeof(wchar_t) + 1, L'\0');
  if (!winHttp().queryHeaders(request, info, nullptr, text.data(), &size, nullptr)) return {};
  text.resize(size / sizeof(wchar_t));
  return text;
}

}  // namespace

Result<HttpReply> httpPost(const HttpPost& post) {
  const WinHttp& api = winHttp();
  if (!api.complete()) return {{}, Error("WinHTTP is not available")};
  Handle session(api.open(L"Tarnwick Vodavarad", WINHTTP_ACCESS_TYPE_DEFAULT_PROXY, WINHTTP_NO_PROXY_NAME,
                          WINHTTP_NO_PROXY_BYPASS, 0));
  if (!session) return {{}, lastError("WinHttpOpen")};
  DWORD protocols = WINHTTP_FLAG_SECURE_PROTOCOL_TLS1_2 | WINHTTP_FLAG_SECURE_PROTOCOL_TLS1_3;
  if (!api.setOption(session.get(), WINHTTP_OPTION_SECURE_PROTOCOLS, &protocols, sizeof protocols)) {
    protocols = WINHTTP_FLAG_SECURE_PROTOCOL_TLS1_2;  // systems without TLS 1.3
    if (!api.setOption(session.get(), WINHTTP_OPTION_SECURE_PROTOCOLS, &protocols, sizeof protocols))
      return {{}, lastError("WinHttpSetOption(TLS)")};
  }
  const int ms = static_cast<int>(post.limit.count());
  api.setTimeouts(session.get(), ms, ms, ms, ms);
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
