#include "platform/win32/winhttp_api.h"

#include "common/errorf.h"
#include "platform/win32/wide.h"

namespace twk::platform::winhttp {

const WinHttp& winHttp() {
  static const WinHttp api;
  return api;
}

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

Error openSession(Handle& session, std::chrono::milliseconds limit) {
  const WinHttp& api = winHttp();
  if (!api.complete()) return Error("WinHTTP is not available");
  session.reset(api.open(L"Tarnwick Vodavarad", WINHTTP_ACCESS_TYPE_DEFAULT_PROXY, WINHTTP_NO_PROXY_NAME,
                         WINHTTP_NO_PROXY_BYPASS, 0));
  if (!session) return lastError("WinHttpOpen");
  DWORD protocols = WINHTTP_FLAG_SECURE_PROTOCOL_TLS1_2 | WINHTTP_FLAG_SECURE_PROTOCOL_TLS1_3;
  if (!api.setOption(session.get(), WINHTTP_OPTION_SECURE_PROTOCOLS, &protocols, sizeof protocols)) {
    protocols = WINHTTP_FLAG_SECURE_PROTOCOL_TLS1_2;  // systems without TLS 1.3
    if (!api.setOption(session.get(), WINHTTP_OPTION_SECURE_PROTOCOLS, &protocols, sizeof protocols))
      return lastError("WinHttpSetOption(TLS)");
  }
  const int ms = static_cast<int>(limit.count());
  api.setTimeouts(session.get(), ms, ms, ms, ms);
  return {};
}

}  // namespace twk::platform::winhttp
