// The real main window under the real window system, in this process.
#include <gtest/gtest.h>

#include <atomic>
#include <thread>

#include "app/controls.h"
#include "app/status.h"
#include "testsupport/win32/desktop_session.h"
#include "testsupport/win32/program_process.h"

namespace twk {
namespace {

using testing::DesktopSession;

// Each test opens its own DesktopSession, stops at once if there is no window, and ends by
// expecting close() to return 0. Between those, the tests check the title, the status line and a
// saved picture. The status tests rely on message order: setStatus hands text over, and a later
// message or timer tick puts it in the control. This counter and the saved procedure let one test
// count those writes.
std::atomic<int> statusSetTextCount{0};
WNDPROC statusOriginalProc = nullptr;

// Counts every WM_SETTEXT, even one repeating the same text, then passes it on so the control
// still changes.
LRESULT CALLBACK countSetText(HWND w, UINT m, WPARAM wp, LPARAM lp) {
  if (m == WM_SETTEXT) ++statusSetTextCount;
  return CallWindowProcW(statusOriginalProc, w, m, wp, lp);
}

TEST(DesktopWindow, HasTheClassAndTitleOfTheStartScreen) {
  DesktopSession s;
  ASSERT_NE(s.window(), nullptr);
  EXPECT_EQ(DesktopSession::className(s.window()), "TarnwickDiagnosticsV060MultiBrand");
  EXPECT_EQ(DesktopSession::text(s.window()), "Tarnwick Diagnostics v0.7.1 MULTI-BRAND");
  EXPECT_TRUE(DesktopSession::visible(s.window()));
  EXPECT_TRUE(DesktopSession::visible(reinterpret_cast<HWND>(statusLine)));
  EXPECT_EQ(s.close(), 0);
}

TEST(DesktopWindow, StatusFromAnotherThreadShowsInTheStatusLine) {
  DesktopSession s;
  ASSERT_NE(s.window(), nullptr);
  const HWND line = reinterpret_cast<HWND>(statusLine);
  // After the join setStatus has returned, but the text may reach the control later, hence the
  // polling below.
  std::thread([] { setStatus("Wyczyszczono bieżącą sesję."); }).join();
  EXPECT_TRUE(testing::pumpUntil([&] { return DesktopSession::text(line) == "Wyczyszczono bieżącą sesję."; }, 3000));
  EXPECT_EQ(s.close(), 0);
}

TEST(DesktopWindow, TwoQuickStatusTextsShowOnlyTheSecondOnce) {
  DesktopSession s;
  ASSERT_NE(s.window(), nullptr);
  const HWND line = reinterpret_cast<HWND>(statusLine);
  s.onWindowThread([&] {
    // Swapped on the window's own thread, so no message can reach countSetText before
    // statusOriginalProc is set.
    statusOriginalProc =
        reinterpret_cast<WNDPROC>(SetWindowLongPtrW(line, GWLP_WNDPROC, reinterpret_cast<LONG_PTR>(&countSetText)));
    statusSetTextCount = 0;
    // Both hand-offs happen before the window thread gets to its messages.
    setStatus("pierwszy");
    setStatus("drugi");
  });
  EXPECT_TRUE(testing::pumpUntil([&] { return DesktopSession::text(line) == "drugi"; }, 3000));
  EXPECT_TRUE(s.waitForPostedMessages(3000));                         // both hand-offs' posts
  s.onWindowThread([&] { SendMessageW(s.window(), WM_TIMER, 1, 0); });  // and a whole tick
  EXPECT_EQ(DesktopSession::text(line), "drugi");
  // Two hand-offs, two posts and a tick still make one write: "pierwszy" is never written, and
  // "drugi" is not written again.
  EXPECT_EQ(statusSetTextCount.load(), 1);
  EXPECT_EQ(s.close(), 0);
}

TEST(DesktopWindow, ATimerWithAnyIdentifierRunsTheWholeTick) {
  DesktopSession s;
  ASSERT_NE(s.window(), nullptr);
  const HWND line = reinterpret_cast<HWND>(statusLine);
  std::string seen;
  s.onWindowThread([&] {
    setStatus("z ticku");  // its WM_APP+1 is still queued behind this call
    // SendMessageW on the window's own thread runs the handler directly, ahead of queued posts.
    // Reading the text inside this same call proves the tick wrote it, not the post.
    SendMessageW(s.window(), WM_TIMER, 7, 0);
    seen = DesktopSession::text(line);
  });
  EXPECT_EQ(seen, "z ticku");
  EXPECT_EQ(s.close(), 0);
}

TEST(DesktopWindow, WorkspaceFromTheCommandLineNamesTheTitle) {
  DesktopSession s({"--brand=TESLA"});
  ASSERT_NE(s.window(), nullptr);
  // The escapes are the UTF-8 bytes of an em dash.
  EXPECT_EQ(DesktopSession::text(s.window()), "Tarnwick Diagnostics v0.7.1 \xE2\x80\x94 TESLA");
  EXPECT_EQ(s.close(), 0);
}

TEST(DesktopWindow, Screenshot) {
  DesktopSession s({"tesla"});
  ASSERT_NE(s.window(), nullptr);
  s.onWindowThread([] { setStatus("Tarnwick Diagnostics — zrzut ekranu"); });
  // The condition is never true, so this runs its full time and gives the window a chance to
  // paint.
  testing::pumpUntil([] { return false; }, 600);
  const std::wstring folder = testing::besideTestProgram(L"screenshots");
  // Fails harmlessly when the folder exists; the save below is what is checked.
  CreateDirectoryW(folder.c_str(), nullptr);
  EXPECT_TRUE(testing::saveScreenshot(folder + L"\\desktop_window.png"));
  EXPECT_EQ(s.close(), 0);
}

}  // namespace
}  // namespace twk
