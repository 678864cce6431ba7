// The end of a request that the car's charge-port request held back, in the
// status line of the real window: one line in every language, at the window's
// usual size and at the smallest it takes.
#include <gtest/gtest.h>

#include <chrono>
#include <string>

#include "app/control_handles.h"
#include "services/language.h"
#include "services/status.h"
#include "tesla/bms_request.h"
#include "testsupport/win32/connection_window.h"
#include "testsupport/win32/desktop_session.h"

namespace twk {
namespace {

using testing::DesktopSession;
using testing::hwnd;

// How far the control's text reaches past its box (0 when it fits).
SIZE overflow(HWND control) {
  RECT client{};
  GetClientRect(control, &client);
  wchar_t text[512];
  GetWindowTextW(control, text, 512);
  HDC dc = GetDC(control);
  const HGDIOBJ old = SelectObject(dc, reinterpret_cast<HFONT>(SendMessageW(control, WM_GETFONT, 0, 0)));
  RECT need{0, 0, client.right, 0};
  DrawTextW(dc, text, -1, &need, DT_CALCRECT | DT_NOPREFIX | DT_EXPANDTABS | DT_WORDBREAK);
  SelectObject(dc, old);
  ReleaseDC(control, dc);
  return {std::max<LONG>(0, need.right - client.right), std::max<LONG>(0, need.bottom - client.bottom)};
}

TEST(BMSRequestStatusScreenshots, TheEndOfAHeldRequestFitsTheStatusLineInEveryLanguage) {
  DesktopSession s;
  ASSERT_NE(s.window(), nullptr);
  s.command(980);  // the TESLA tile
  ASSERT_TRUE(s.waitForPostedMessages(5000));
  RECT usual{};
  GetWindowRect(s.window(), &usual);
  const int saved = uiLanguage.load();
  for (const SIZE size : {SIZE{usual.right - usual.left, usual.bottom - usual.top}, SIZE{1050, 610}}) {
    SCOPED_TRACE(size.cx);
    s.onWindowThread([&] { MoveWindow(s.window(), 0, 0, size.cx, size.cy, TRUE); });
    for (int language = 0; language < 5; ++language) {
      SCOPED_TRACE(language);
      uiLanguage.store(language);
      for (const auto waited : {std::chrono::seconds(15), std::chrono::seconds(10)}) {
        const std::string text = bmsRequestHeldEndStatusText(waited);
        setStatus(text);
        ASSERT_TRUE(s.waitForPostedMessages(5000));
        EXPECT_EQ(DesktopSession::text(hwnd(statusLine)), text);
        SIZE over{};
        s.onWindowThread([&] { over = overflow(hwnd(statusLine)); });
        EXPECT_EQ(over.cx, 0);
        EXPECT_EQ(over.cy, 0);
      }
      if (size.cx == 1050 && language == 2) EXPECT_TRUE(testing::shootWindow(s, "bms_request_held_end_de_1050"));
    }
  }
  uiLanguage.store(saved);
}

}  // namespace
}  // namespace twk
