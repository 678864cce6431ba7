/*
 * Opens a WinHTTP request through nested handles, session, connection, request, then reads the
 * reply's status and headers. openExchange starts with openSession and stops at the first error,
 * leaving the handles opened so far to their owners in the Exchange. receiveStatus has to come
 * before queryText is asked for reply headers. For a LimitedExchange, the stepping thread and the
 * one that cuts it off share the request handle and cut_ under mu_, which is not held while a step
 * blocks.
 */
#include "platform/win32/winhttp_api.h"

#include <algorithm>

#include "common/errorf.h"
#include "platform/win32/wide.h"

namespace twk::platform::winhttp {

const WinHttp& winHttp() {
  static const WinHttp api;
  return api;
}

std::wstring queryText(HINTERNET request, DWORD info) {
  // Sizes are in bytes. For a header "ab" the first call fails but sets 6, terminator included;
  // the second succeeds and sets 4, terminator left out, so the text is cut to 2 characters.
  DWORD size = 0;
  winHttp().queryHeaders(request, info, nullptr, nullptr, &size, nullptr);
  if (size == 0) return {};
  std::wstring text(size / sizeof(wchar_t) + 1, L'\0');
  if (!winHttp().queryHeaders(request, info, nullptr, text.data(), &size, nullptr)) return {};
  text.resize(size / sizeof(wchar_t));
  return text;
}

namespace {

std::wstring widenedByCodePage(const std::string& bytes) {
  if (bytes.empty()) return {};
  const int n = MultiByteToWideChar(CP_ACP, 0, bytes.data(), static_cast<int>(bytes.size()), nullptr, 0);
  std::wstring wide(static_cast<std::size_t>(std::max(n, 0)), L'\0');
  if (n > 0) MultiByteToWideChar(CP_ACP, 0, bytes.data(), static_cast<int>(bytes.size()), wide.data(), n);
  return wide;
}

}  // namespace

std::string headerBytes(const std::wstring& text) {
  if (text.empty()) return {};
  // Back through the code page; kept only if widening it again gives the same text.
  const int n = WideCharToMultiByte(CP_ACP, WC_NO_BEST_FIT_CHARS, text.data(), static_cast<int>(text.size()), nullptr,
                                    0, nullptr, nullptr);
  // The round trip exposes replaced characters. Under code page 1251, U+00E9 becomes a default
  // character, widens to something else and is refused here; the test below then gives the single
  // byte 0xE9.
  if (n > 0) {
    std::string bytes(static_cast<std::size_t>(n), '\0');
    WideCharToMultiByte(CP_ACP, WC_NO_BEST_FIT_CHARS, text.data(), static_cast<int>(text.size()), bytes.data(), n,
                        nullptr, nullptr);
    if (widenedByCodePage(bytes) == text) return bytes;
  }
  if (std::all_of(text.begin(), text.end(), [](wchar_t c) { return c <= 0xFF; })) {
    std::string bytes;
    for (const wchar_t c : text) bytes += static_cast<char>(static_cast<unsigned char>(c));
    return bytes;
  }
  return narrow(text);
}

Error openSession(InternetHandle& session, std::chrono::milliseconds limit) {
  const WinHttp& api = winHttp();
  if (!api.complete()) return Error("WinHTTP is not available");
  session.reset(api.open(L"Tarnwick Vodavarad", WINHTTP_ACCESS_TYPE_DEFAULT_PROXY, WINHTTP_NO_PROXY_NAME,
                         WINHTTP_NO_PROXY_BYPASS, 0));
  if (!session) return lastError("WinHttpOpen");
  DWORD protocols = WINHTTP_FLAG_SECURE_PROTOCOL_TLS1_2 | WINHTTP_FLAG_SECURE_PROTOCOL_TLS1_3;
  // Setting the mask fails as a whole when the system does not know one of its bits, so the second
  // try drops TLS 1.3 instead of giving up.
  if (!api.setOption(session.get(), WINHTTP_OPTION_SECURE_PROTOCOLS, &protocols, sizeof protocols)) {
    protocols = WINHTTP_FLAG_SECURE_PROTOCOL_TLS1_2;  // systems without TLS 1.3
    if (!api.setOption(session.get(), WINHTTP_OPTION_SECURE_PROTOCOLS, &protocols, sizeof protocols))
      return lastError("WinHttpSetOption(TLS)");
  }
  const int ms = static_cast<int>(limit.count());
  api.setTimeouts(session.get(), ms, ms, ms, ms);
  return {};
}

Error openExchange(Exchange& x, const wchar_t* verb, const std::string& host, int port, bool https,
                   const std::string& target, std::chrono::milliseconds limit) {
  const WinHttp& api = winHttp();
  if (Error err = openSession(x.session, limit)) return err;
  const INTERNET_PORT p =
      static_cast<INTERNET_PORT>(port ? port : (https ? INTERNET_DEFAULT_HTTPS_PORT : INTERNET_DEFAULT_HTTP_PORT));
  x.connection.reset(api.connect(x.session.get(), wide(host).c_str(), p, 0));
  if (!x.connection) return lastError("WinHttpConnect");
  const std::wstring path = wide(target.empty() ? "/" : target);
  x.request.reset(api.openRequest(x.connection.get(), verb, path.c_str(), nullptr, WINHTTP_NO_REFERER,
                                  WINHTTP_DEFAULT_ACCEPT_TYPES, https ? WINHTTP_FLAG_SECURE : 0));
  if (!x.request) return lastError("WinHttpOpenRequest");
  DWORD never = WINHTTP_OPTION_REDIRECT_POLICY_NEVER;
  // A failure here ends the exchange, since WinHTTP would otherwise follow redirects by its
  // default policy.
  if (!api.setOption(x.request.get(), WINHTTP_OPTION_REDIRECT_POLICY, &never, sizeof never))
    return lastError("WinHttpSetOption(redirect)");
  // HIGH is the strictest level: WinHTTP does not log on with the user's default credentials for
  // any server.
  DWORD noCredentials = WINHTTP_AUTOLOGON_SECURITY_LEVEL_HIGH;
  api.setOption(x.request.get(), WINHTTP_OPTION_AUTOLOGON_POLICY, &noCredentials, sizeof noCredentials);
  return {};
}

Error exchangeLimitPassed() { return Error("the time limit of the exchange passed"); }

HINTERNET LimitedExchange::request() {
  std::lock_guard lock(mu_);
  return x.request.get();
}

Error LimitedExchange::beforeStep() {
  std::lock_guard lock(mu_);
  const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(deadline_ - std::chrono::steady_clock::now());
  // A remainder under one millisecond is truncated to 0 and counts as passed. It must not reach
  // setTimeouts, where 0 means no limit at all.
  if (cut_ || left.count() <= 0) return exchangeLimitPassed();
  const int ms = static_cast<int>(std::min<long long>(left.count(), 0x7FFFFFFF));
  winHttp().setTimeouts(x.request.get(), ms, ms, ms, ms);
  return {};
}

Error LimitedExchange::failed(Error err) {
  std::lock_guard lock(mu_);
  // Closing the request makes a blocked step fail with an error of its own, which would hide the
  // real cause, so the deadline's error takes its place.
  return cut_ || std::chrono::steady_clock::now() >= deadline_ ? exchangeLimitPassed() : err;
}

void LimitedExchange::cutOff() {
  std::lock_guard lock(mu_);
  if (cut_) return;
  cut_ = true;
  // Closing from this thread ends a call blocked on the handle in the other. The owner then gives
  // the handle up, or its destructor would close it a second time.
  winHttp().close(x.request.get());
  x.request.release();
}

Result<int> receiveStatus(HINTERNET request) {
  const WinHttp& api = winHttp();
  if (!api.receive(request, nullptr)) return {0, lastError("WinHttpReceiveResponse")};
  // With the NUMBER flag WinHTTP writes a DWORD instead of text, so size must be that of status.
  DWORD status = 0, size = sizeof status;
  if (!api.queryHeaders(request, WINHTTP_QUERY_STATUS_CODE | WINHTTP_QUERY_FLAG_NUMBER, nullptr, &status, &size,
                        nullptr))
    return {0, lastError("WinHttpQueryHeaders")};
  return {static_cast<int>(status), {}};
}

}  // namespace twk::platform::winhttp
