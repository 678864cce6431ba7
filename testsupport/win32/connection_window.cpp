/*
 * Reads the window's state on its own thread and checks from the test's thread that it still
 * answers. The readers fill local variables by reference, which works because onWindowThread
 * returns only after the function has run. ResponsiveWait joins polling for a condition with that
 * check.
 */
#include "testsupport/win32/connection_window.h"

#include "link/view/connection_page.h"
#include "platform/win32/wide.h"
#include "testsupport/win32/program_process.h"

namespace twk::testing {

void setStandInUSBAnswer(const char* mode) {
  SetEnvironmentVariableW(L"TWK_STANDIN_POWERSHELL", mode ? platform::wide(mode).c_str() : nullptr);
}

LampState lampOf(DesktopSession& s) {
  LampState l;
  s.onWindowThread([&] {
    l.colour = lampColor();
    l.text = lampText();
  });
  return l;
}

std::string controlText(DesktopSession& s, uintptr_t handle) {
  std::string out;
  s.onWindowThread([&] { out = DesktopSession::text(reinterpret_cast<HWND>(handle)); });
  return out;
}

std::vector<std::string> listRows(DesktopSession& s, uintptr_t handle) {
  std::vector<std::string> rows;
  s.onWindowThread([&] {
    const HWND list = reinterpret_cast<HWND>(handle);
    const LRESULT n = SendMessageW(list, LB_GETCOUNT, 0, 0);
    for (LRESULT i = 0; i < n; ++i) {
      // LB_GETTEXTLEN leaves out the terminating null, so a row of 5 characters needs room for 6.
      // An error (-1) from LB_GETTEXT makes an empty row below.
      std::wstring row(static_cast<std::size_t>(SendMessageW(list, LB_GETTEXTLEN, i, 0)) + 1, L'\0');
      const LRESULT got = SendMessageW(list, LB_GETTEXT, i, reinterpret_cast<LPARAM>(row.data()));
      row.resize(got > 0 ? static_cast<std::size_t>(got) : 0);
      rows.push_back(platform::narrow(row));
    }
  });
  return rows;
}

bool answersWithin(HWND window, UINT milliseconds) {
  DWORD_PTR result = 0;
  // WM_NULL does nothing in the window, so only the time to answer counts.
  return SendMessageTimeoutW(window, WM_NULL, 0, 0, SMTO_NORMAL, milliseconds, &result) != 0;
}

bool ResponsiveWait::until(const std::function<bool()>& done, DWORD milliseconds) {
  const DWORD start = GetTickCount();
  for (;;) {
    // One late answer is a busy machine (a loaded test run); a window that
    // misses two in a row is blocked by work of its own.
    if (!answersWithin(window, 1000) && !answersWithin(window, 1000) && !unresponsive) {
      unresponsive = true;
      // Kept from the first stall only; unresponsive stays set after it.
      stalledStage = stage;
    }
    if (done()) return true;
    // Tested after done(), so a limit of 0 still looks once. The unsigned difference stays right
    // when the tick count wraps.
    if (GetTickCount() - start > milliseconds) return false;
    Sleep(20);
  }
}

bool shootWindow(DesktopSession& s, const std::string& name) {
  s.onWindowThread([&] {
    RedrawWindow(s.window(), nullptr, nullptr, RDW_INVALIDATE | RDW_ERASE | RDW_ALLCHILDREN | RDW_UPDATENOW);
    // GDI batches drawing per thread, so the flush has to run on the thread that painted.
    GdiFlush();
  });
  const std::wstring folder = besideTestProgram(L"screenshots");
  CreateDirectoryW(folder.c_str(), nullptr);
  return saveScreenshot(folder + L"\\" + platform::wide(name) + L".png");
}

}  // namespace twk::testing
