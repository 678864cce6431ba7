/*
 * Gives the rest of the program its arguments, environment, path and identity, and ends it,
 * through direct Win32 calls with text converted from UTF-16. The functions share no state and can
 * be called in any order, except that the library search limit only affects loads that come after
 * it.
 */
#include <windows.h>
// after windows.h
#include <shellapi.h>

#include <cstdio>

#include "platform/process.h"
#include "platform/win32/process_start_time.h"
#include "platform/win32/wide.h"

namespace twk::platform {

std::vector<std::string> commandLineArguments() {
  std::vector<std::string> args;
  int argc = 0;
  wchar_t** argv = CommandLineToArgvW(GetCommandLineW(), &argc);
  if (!argv) return args;
  // Starts at 1, since the first entry is the program itself.
  for (int i = 1; i < argc; ++i) args.push_back(narrow(argv[i]));
  LocalFree(argv);
  return args;
}

void restrictLibrarySearchToSystem() {
  using SetDefaultDllDirectoriesFn = BOOL(WINAPI*)(DWORD);
  const auto fn = reinterpret_cast<SetDefaultDllDirectoriesFn>(
      reinterpret_cast<void*>(GetProcAddress(GetModuleHandleW(L"kernel32.dll"), "SetDefaultDllDirectories")));
  if (fn) fn(LOAD_LIBRARY_SEARCH_SYSTEM32);
}

void exitProcess(int code) {
  // ExitProcess does not flush the program's C streams, so buffered output would be lost.
  std::fflush(nullptr);
  ExitProcess(static_cast<UINT>(code));
}

std::filesystem::path executablePath() {
  std::wstring buffer(MAX_PATH, L'\0');
  for (;;) {
    const DWORD n = GetModuleFileNameW(nullptr, buffer.data(), static_cast<DWORD>(buffer.size()));
    if (n == 0) return {};
    // A cut path returns the full buffer size, so the buffer doubles, 260 to 520 to 1040, until
    // there is room to spare.
    if (n < buffer.size()) {
      buffer.resize(n);
      return std::filesystem::path(buffer);
    }
    buffer.resize(buffer.size() * 2);
  }
}

uint32_t currentProcessId() { return GetCurrentProcessId(); }

ProcessIdentity currentProcessIdentity() { return {GetCurrentProcessId(), processStartTime(GetCurrentProcess())}; }

std::optional<std::string> environmentVariable(const std::string& name) {
  const std::wstring n = wide(name);
  // The size counts the terminator: for abc it is 4, and the second call then returns 3. A value
  // that grew in between no longer fits and gives an empty text.
  const DWORD size = GetEnvironmentVariableW(n.c_str(), nullptr, 0);
  if (size == 0) {
    if (GetLastError() == ERROR_ENVVAR_NOT_FOUND) return std::nullopt;
    return std::string();
  }
  std::wstring buffer(size, L'\0');
  const DWORD n2 = GetEnvironmentVariableW(n.c_str(), buffer.data(), size);
  buffer.resize(n2 < size ? n2 : 0);
  return narrow(buffer);
}

std::filesystem::path userHomeDir() {
  wchar_t buffer[32768];
  const DWORD n = GetEnvironmentVariableW(L"USERPROFILE", buffer, 32768);
  if (n == 0 || n >= 32768) return {};
  return std::filesystem::path(std::wstring(buffer, n));
}

bool waitServingMessages(const std::function<bool()>& done, std::chrono::milliseconds limit) {
  const auto deadline = std::chrono::steady_clock::now() + limit;
  for (;;) {
    // Asked before the clock, so even a limit of zero checks once.
    if (done()) return true;
    if (std::chrono::steady_clock::now() >= deadline) return false;
    // Wakes for a sent message or after 10 ms, so done is polled even when nothing arrives. Posted
    // messages and input stay queued for the main loop.
    MsgWaitForMultipleObjectsEx(0, nullptr, 10, QS_SENDMESSAGE, MWMO_INPUTAVAILABLE);
    MSG msg;
    PeekMessageW(&msg, nullptr, 0, 0, PM_NOREMOVE | PM_QS_SENDMESSAGE);  // runs the sent messages
  }
}

}  // namespace twk::platform
