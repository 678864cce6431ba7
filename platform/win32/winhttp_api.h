#pragma once
// WinHTTP, bound from System32 on first use, and what every request of ours
// shares: the session with its TLS versions and time limits.
#include <windows.h>
#include <winhttp.h>

#include <chrono>
#include <condition_variable>
#include <functional>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <string_view>
#include <system_error>
#include <thread>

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
  // Gives the handle up without closing it (someone else closed it).
  void release() { h_ = nullptr; }
  explicit operator bool() const { return h_ != nullptr; }

 private:
  HINTERNET h_;
};

// A header's text (WINHTTP_QUERY_*), empty when absent.
std::wstring queryText(HINTERNET request, DWORD info);
// The bytes a header came in, as the other builds read them: WinHTTP widens
// a header's bytes through the ANSI code page (or byte for byte), and this
// undoes that. Only a text that no such widening gives comes back as UTF-8.
std::string headerBytes(const std::wstring& text);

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

// One exchange limited as a whole. WinHTTP's own limits hold per step, so a
// peer sending a byte now and then would keep a plain exchange for ever. The
// steps run on a thread of their own (runWithinDeadline), each given no more
// time than is left; at the deadline the request is closed, which ends a step
// blocked on it, and the caller goes with the deadline's error even where the
// system does not end the step (wine): the thread then finishes alone.
class LimitedExchange {
 public:
  explicit LimitedExchange(std::chrono::steady_clock::time_point deadline) : deadline_(deadline) {}
  LimitedExchange(const LimitedExchange&) = delete;
  LimitedExchange& operator=(const LimitedExchange&) = delete;

  Exchange x;
  std::chrono::steady_clock::time_point deadline() const { return deadline_; }
  // The request; none once it was closed at the deadline.
  HINTERNET request();
  // Before each step: the deadline's error once it passed; otherwise the
  // step's limits are set to what is left.
  Error beforeStep();
  // A step's error, or the deadline's when it passed meanwhile.
  Error failed(Error err);
  // At the deadline: closes the request.
  void cutOff();

 private:
  const std::chrono::steady_clock::time_point deadline_;
  std::mutex mu_;
  bool cut_ = false;  // guarded by mu_
};

Error exchangeLimitPassed();

// The steps' result, or the deadline's error when they did not end before it.
template <class Reply>
Result<Reply> runWithinDeadline(std::shared_ptr<LimitedExchange> x,
                                std::function<Result<Reply>(LimitedExchange&)> steps) {
  struct Outcome {
    std::mutex mu;
    std::condition_variable cv;
    std::optional<Result<Reply>> result;  // guarded by mu
  };
  auto outcome = std::make_shared<Outcome>();
  // The thread holds what it uses: it may outlive this call.
  try {
    std::thread([x, outcome, steps = std::move(steps)] {
      Result<Reply> r = steps(*x);
      std::lock_guard lock(outcome->mu);
      outcome->result = std::move(r);
      outcome->cv.notify_all();
    }).detach();
  } catch (const std::system_error& e) {
    return {{}, Error(std::string("no thread for the exchange: ") + e.what())};
  }
  std::unique_lock lock(outcome->mu);
  if (outcome->cv.wait_until(lock, x->deadline(), [&] { return outcome->result.has_value(); }))
    return std::move(*outcome->result);
  lock.unlock();
  x->cutOff();
  return {{}, exchangeLimitPassed()};
}

}  // namespace twk::platform::winhttp
