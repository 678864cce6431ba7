#pragma once
// WinHTTP, bound from System32 on first use, and what every request of ours
// shares: the session with its TLS versions and time limits.
#include <windows.h>
#include <winhttp.h>

#include <chrono>
#include <string>
#include <string_view>

#include "common/error.h"
#include "platform/win32/system_library.h"
#include "platform/win32/wide.h"

namespace twk::platform::winhttp {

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

const WinHttp& winHttp();

// Owns one WinHTTP handle.
class InternetHandle {
 public:
  explicit InternetHandle(HINTERNET h = nullptr) : h_(h) {}
  void reset(HINTERNET h) {
    if (h_) winHttp().close(h_);
    h_ = h;
  }
  ~InternetHandle() {
    if (h_) winHttp().close(h_);
  }
  InternetHandle(const InternetHandle&) = delete;
  InternetHandle& operator=(const InternetHandle&) = delete;
  HINTERNET get() const { return h_; }
  explicit operator bool() const { return h_ != nullptr; }

 private:
  HINTERNET h_;
};

// A header's text (WINHTTP_QUERY_*), empty when absent.
std::wstring queryText(HINTERNET request, DWORD info);

// A session allowing TLS 1.2 and newer only, every step bounded by limit.
Error openSession(InternetHandle& session, std::chrono::milliseconds limit);

// One request's handles. A redirect is the answer, never followed (a token or
// a package must not travel to another host), and no credentials of the user
// are offered.
struct Exchange {
  InternetHandle session, connection, request;
};
// Port 0 is the scheme's own.
Error openExchange(Exchange& x, const wchar_t* verb, const std::string& host, int port, bool https,
                   const std::string& target, std::chrono::milliseconds limit);

// The reply's status code, once the request was sent.
Result<int> receiveStatus(HINTERNET request);

}  // namespace twk::platform::winhttp
