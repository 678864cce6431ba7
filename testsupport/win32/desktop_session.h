#pragma once
// Windows tests: the real desktop role in this process, on a thread of its own
// that is its window thread, with the real window system installed.
#include <windows.h>

#include <functional>
#include <string>
#include <thread>
#include <vector>

#include "platform/window_system.h"

namespace twk::testing {

// The window of a handle of the window system.
inline HWND hwnd(platform::Handle h) { return reinterpret_cast<HWND>(h); }

class DesktopSession {
 public:
  explicit DesktopSession(std::vector<std::string> args = {});
  ~DesktopSession();
  DesktopSession(const DesktopSession&) = delete;
  DesktopSession& operator=(const DesktopSession&) = delete;

  HWND window() const { return window_; }
  // A child control by its command identifier (0 when none).
  HWND control(int id) const { return GetDlgItem(window_, id); }
  static std::string text(HWND control);
  static std::string className(HWND window);
  static bool visible(HWND control) { return IsWindowVisible(control) != FALSE; }
  // Posts a command as a control would.
  void command(int id, int notification = 0);
  // Runs fn on the window thread and waits for it.
  void onWindowThread(const std::function<void()>& fn);
  // Waits until the window thread has handled every message posted to the
  // window so far; false when the time ran out first.
  bool waitForPostedMessages(DWORD milliseconds);
  // Closes the window (WM_CLOSE) and waits for the role to end; its exit status.
  int close();

 private:
  std::thread thread_;
  HWND window_ = nullptr;
  int result_ = -1;
  bool closed_ = false;
};

// Saves the whole screen as a PNG file (for a person to look at); under wine only.
bool saveScreenshot(const std::wstring& path);

// Pumps this thread's messages until done() or the time passed; true when done.
bool pumpUntil(const std::function<bool()>& done, DWORD milliseconds);

}  // namespace twk::testing
