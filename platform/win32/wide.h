#pragma once
// UTF-8 <-> UTF-16 at the Windows boundary.
#include <windows.h>

#include <string>
#include <string_view>

#include "common/error.h"
#include "common/utf.h"

namespace twk::platform {

inline std::wstring wide(std::string_view utf8) {
  const std::u16string u = utf8ToUtf16(utf8);
  return std::wstring(u.begin(), u.end());
}

inline std::string narrow(std::wstring_view w) {
  return utf16ToUtf8(std::u16string_view(reinterpret_cast<const char16_t*>(w.data()), w.size()));
}

// The system's text for an error code, trimmed.
std::string systemErrorText(DWORD code);

// What failed, with the system's text of the thread's last error.
Error lastError(std::string_view what);

}  // namespace twk::platform
