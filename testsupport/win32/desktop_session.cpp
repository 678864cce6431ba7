#include "testsupport/win32/desktop_session.h"

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <cstdio>
#include <mutex>
#include <stdexcept>

#include "app/desktop.h"
#include "app/main_window.h"
#include "platform/win32/wide.h"
#include "platform/win32/win32_platform.h"

namespace twk::testing {
namespace {

UINT runMessageId() {
  static const UINT id = RegisterWindowMessageW(L"TwkTestRunOnWindowThread");
  return id;
}

// A posted marker: once the window thread handles it, everything posted
// before it has been handled too (posted messages keep their order).
UINT markerMessageId() {
  static const UINT id = RegisterWindowMessageW(L"TwkTestPostedMarker");
  return id;
}
std::mutex markerMu;
std::condition_variable markerCv;
LPARAM markerHandled = 0;  // guarded by markerMu

WNDPROC originalProc = nullptr;

LRESULT CALLBACK testSubclassProc(HWND w, UINT m, WPARAM wp, LPARAM lp) {
  if (m == runMessageId()) {
    (*reinterpret_cast<const std::function<void()>*>(lp))();
    return 0;
  }
  if (m == markerMessageId()) {
    {
      std::lock_guard lock(markerMu);
      markerHandled = lp;
    }
    markerCv.notify_all();
    return 0;
  }
  return CallWindowProcW(originalProc, w, m, wp, lp);
}

}  // namespace

bool pumpUntil(const std::function<bool()>& done, DWORD milliseconds) {
  const DWORD start = GetTickCount();
  while (!done()) {
    if (GetTickCount() - start > milliseconds) return false;
    MSG msg;
    while (PeekMessageW(&msg, nullptr, 0, 0, PM_REMOVE)) {
      TranslateMessage(&msg);
      DispatchMessageW(&msg);
    }
    Sleep(5);
  }
  return true;
}

DesktopSession::DesktopSession(std::vector<std::string> args) {
  platform::installWin32Platform();
  mainWindow = 0;
  thread_ = std::thread([this, args] { result_ = runDesktop(args); });
  // mainWindow is set at the start of WM_CREATE; the window is shown only once
  // its creation (and every control) is complete.
  // A machine busy with many wine processes can take well over ten seconds here.
  const auto until = std::chrono::steady_clock::now() + std::chrono::seconds(60);
  for (; std::chrono::steady_clock::now() < until; Sleep(10)) {
    window_ = reinterpret_cast<HWND>(mainWindow.load());
    if (window_ && IsWindowVisible(window_)) break;
  }
  if (!window_ || !IsWindowVisible(window_)) {
    window_ = nullptr;
    std::fprintf(stderr, "the main window did not appear\n");
    return;
  }
  originalProc = reinterpret_cast<WNDPROC>(
      SetWindowLongPtrW(window_, GWLP_WNDPROC, reinterpret_cast<LONG_PTR>(&testSubclassProc)));
}

DesktopSession::~DesktopSession() {
  if (!closed_) close();
}

std::string DesktopSession::text(HWND control) {
  const int n = GetWindowTextLengthW(control);
  std::wstring buffer(static_cast<std::size_t>(n) + 1, L'\0');
  const int got = GetWindowTextW(control, buffer.data(), n + 1);
  buffer.resize(got > 0 ? static_cast<std::size_t>(got) : 0);
  return platform::narrow(buffer);
}

std::string DesktopSession::className(HWND window) {
  wchar_t buffer[256];
  const int n = GetClassNameW(window, buffer, 256);
  return platform::narrow(std::wstring_view(buffer, n > 0 ? static_cast<std::size_t>(n) : 0));
}

void DesktopSession::command(int id, int notification) {
  PostMessageW(window_, WM_COMMAND, MAKEWPARAM(id, notification), 0);
}

void DesktopSession::onWindowThread(const std::function<void()>& fn) {
  SendMessageW(window_, runMessageId(), 0, reinterpret_cast<LPARAM>(&fn));
}

bool DesktopSession::waitForPostedMessages(DWORD milliseconds) {
  static LPARAM lastMarker = 0;
  const LPARAM mine = ++lastMarker;
  if (!PostMessageW(window_, markerMessageId(), 0, mine)) return false;
  std::unique_lock lock(markerMu);
  return markerCv.wait_for(lock, std::chrono::milliseconds(milliseconds), [&] { return markerHandled >= mine; });
}

int DesktopSession::close() {
  if (closed_) return result_;
  closed_ = true;
  // A window that appeared only after the wait still has to be closed, or the join never returns.
  const HWND w = window_ ? window_ : reinterpret_cast<HWND>(mainWindow.load());
  if (w) PostMessageW(w, WM_CLOSE, 0, 0);
  if (thread_.joinable()) thread_.join();
  // The program registers its window class once; the next session of this
  // process registers it again.
  UnregisterClassW(platform::wide(kMainWindowClass).c_str(), GetModuleHandleW(nullptr));
  // Nor does a later test's work go to the window that is gone: without a
  // window, what would run on its thread runs on the caller's.
  mainWindow = 0;
  return result_;
}

bool saveScreenshot(const std::wstring& path) {
  // Under wine the screen is the X display: a host xwd sees what a person would
  // (a copy through the screen's device context can be stale there).
  using SpawnFn = LONG(CDECL*)(char* const argv[], int wait);
  using UnixNameFn = char*(CDECL*)(const wchar_t*);
  HMODULE ntdll = GetModuleHandleW(L"ntdll.dll");
  HMODULE kernel = GetModuleHandleW(L"kernel32.dll");
  const auto spawn = reinterpret_cast<SpawnFn>(reinterpret_cast<void*>(GetProcAddress(ntdll, "__wine_unix_spawnvp")));
  const auto unixName =
      reinterpret_cast<UnixNameFn>(reinterpret_cast<void*>(GetProcAddress(kernel, "wine_get_unix_file_name")));
  if (!spawn || !unixName) return false;
  char* target = unixName(path.c_str());
  if (!target) return false;
  std::string script = "xwd -root -silent | /usr/bin/convert xwd:- 'png:";
  script += target;
  script += "'";
  HeapFree(GetProcessHeap(), 0, target);
  std::string sh = "/bin/sh", c = "-c";
  char* argv[] = {sh.data(), c.data(), script.data(), nullptr};
  if (spawn(argv, 1) != 0) return false;
  return GetFileAttributesW(path.c_str()) != INVALID_FILE_ATTRIBUTES;
}

}  // namespace twk::testing
