/*
 * Turns Windows error codes into one-line UTF-8 text for messages, and never returns an empty one.
 */
#include "common/errorf.h"
#include "common/text.h"
#include "platform/win32/wide.h"

namespace twk::platform {

std::string systemErrorText(DWORD code) {
  wchar_t* buffer = nullptr;
  const DWORD n = FormatMessageW(FORMAT_MESSAGE_ALLOCATE_BUFFER | FORMAT_MESSAGE_FROM_SYSTEM | FORMAT_MESSAGE_IGNORE_INSERTS,
                                 nullptr, code, 0, reinterpret_cast<wchar_t*>(&buffer), 0, nullptr);
  std::string text;
  if (n && buffer) text = narrow(std::wstring_view(buffer, n));
  if (buffer) LocalFree(buffer);
  // System messages end with a line break, which would split the caller's message.
  text = std::string(trimSpace(text));
  // A code without a message still shows its number.
  if (text.empty()) text = "system error " + std::to_string(code);
  return text;
}

Error lastError(std::string_view what) { return errorf("{}: {}", what, systemErrorText(GetLastError())); }

}  // namespace twk::platform
