// The language and theme switches on the real main window, with a few controls
// made here as the control tree makes them.
#include <gtest/gtest.h>

#include "services/app_settings.h"

#include "link/usb_monitor.h"
#include "link/view/connection_page.h"

#include "app/control_handles.h"
#include "services/folders.h"
#include "app/window_pictures.h"
#include "services/language.h"
#include "app/language_switch.h"
#include "app/localized_controls.h"
#include "app/main_window.h"
#include "app/redraw_seams.h"
#include "app/status.h"
#include "services/text_tables.h"
#include "app/theme.h"
#include "app/ui_ops.h"
#include "common/file_write.h"
#include "common/path_text.h"
#include "testsupport/temp_dir.h"
#include "testsupport/win32/desktop_session.h"
#include "testsupport/win32/program_process.h"

namespace twk {
namespace {

using testing::DesktopSession;

using testing::hwnd;

// The combos and lamp text of the frame, and one static no colour rule names.
struct FrameControls {
  platform::Handle plain = 0;
  // The settings folder in force before the test, put back by forgetFrame so that later tests do
  // not use the temporary one.
  std::string savedAppDir;
};

// Call this on the window thread: a window belongs to the thread that creates it, and its messages
// are handled there. The folder is switched before any theme or language change, so the settings
// file those changes save lands in the test's own directory.
FrameControls makeFrame(HWND window, const std::string& dir) {
  const auto parent = reinterpret_cast<platform::Handle>(window);
  FrameControls f;
  f.savedAppDir = appDir;
  appDir = dir;
  // Whatever profile the program folder's settings held at start (other window tests enter workspaces).
  savedVehicleProfile = 0;
  // The brushes are shared by the whole test program. Entry 12 tells whether an earlier test has
  // already made them.
  if (!uiBrushes[12]) initUIBrushes();
  registerLocalized(statusLine, "readyPassive");
  lampTextLabel = createLStatic(parent, "usbChecking", 910, 10, 320, 28);
  languageCombo = createControl("COMBOBOX", "", 0x50210003, 0, 1750, parent, 1080, 43, 145, 180);
  // The position in the list is the language number: selecting 1 gives English and 2 German.
  for (const char* item : {"Polski", "English", "Deutsch", "Русский", "Čeština"}) comboAdd(languageCombo, item);
  themeCombo = createControl("COMBOBOX", "", 0x50210003, 0, 1751, parent, 480, 205, 220, 140);
  comboAdd(themeCombo, tr("themeLight"));
  comboAdd(themeCombo, tr("themeDark"));
  f.plain = createControl("STATIC", "Zwykły napis", 0x50000000, 0, 0, parent, 240, 300, 300, 24);
  return f;
}

// Run this on the window thread before the session closes, since the controls go with their parent
// window and the globals must not keep their handles. The label handle is already 0 when setLamp
// runs. Language and theme are reset as plain values, without going through the combo functions.
void forgetFrame(const FrameControls& f) {
  lampTextLabel = languageCombo = themeCombo = 0;
  setLamp("red", "");
  clearLocalizedControls();
  uiLanguage = 0;
  uiTheme = 0;
  appDir = f.savedAppDir;
}

TEST(ThemeLanguageWindow, ALanguageChangeKeepsTheLampTextAndTheLastStatus) {
  // The USB monitor must not repaint the lamp while the language changes.
  setUSBQueryForTests([] { return USBQueryResult{USBQueryResult::Outcome::Unknown, ""}; });
  struct RestoreQuery {
    ~RestoreQuery() { setUSBQueryForTests(nullptr); }
  } restoreQuery;
  testing::TempDir dir("langwin");
  DesktopSession s;
  ASSERT_NE(s.window(), nullptr);
  FrameControls f;
  s.onWindowThread([&] {
    f = makeFrame(s.window(), dir.text());
    setLamp("yellow", "Interfejs jest w USB. Program oczekuje na dane z auta.");
  });
  setStatus("Zatrzymano podsłuch CAN.");
  // The status was set from the test thread, so the label is given time to show it before the
  // language changes.
  ASSERT_TRUE(testing::pumpUntil(
      [&] { return DesktopSession::text(hwnd(statusLine)) == "Zatrzymano podsłuch CAN."; }, 3000));
  s.onWindowThread([&] {
    // CB_SETCURSEL sends no CBN_SELCHANGE to the parent, so the handler has to be called by hand
    // after it.
    SendMessageW(hwnd(languageCombo), CB_SETCURSEL, 1, 0);
    setLanguageFromCombo();
  });
  EXPECT_EQ(uiLanguage.load(), 1);
  EXPECT_EQ(DesktopSession::text(hwnd(lampTextLabel)), "Interfejs jest w USB. Program oczekuje na dane z auta.");
  EXPECT_EQ(DesktopSession::text(hwnd(statusLine)), "CAN listening stopped.");
  s.onWindowThread([&] {
    SendMessageW(hwnd(languageCombo), CB_SETCURSEL, 2, 0);
    setLanguageFromCombo();
  });
  // This second change starts from the English text, so the status must be translatable again
  // after it has already been replaced once.
  EXPECT_EQ(DesktopSession::text(hwnd(statusLine)), "CAN-Mitschnitt gestoppt.");
  s.onWindowThread([&] { forgetFrame(f); });
  EXPECT_EQ(s.close(), 0);
}

TEST(ThemeLanguageWindow, TheDarkThemeIsSavedAndPaintsAPlainStaticWithItsBrush) {
  testing::TempDir dir("themewin");
  DesktopSession s;
  ASSERT_NE(s.window(), nullptr);
  FrameControls f;
  HBRUSH brush = nullptr;
  COLORREF background = 0, text = 0;
  s.onWindowThread([&] {
    f = makeFrame(s.window(), dir.text());
    SendMessageW(hwnd(themeCombo), CB_SETCURSEL, 1, 0);
    setThemeFromCombo();
    HDC dc = GetDC(hwnd(f.plain));
    // Asks the window for the colours as the static itself does before painting: the answer is the
    // background brush, and the text and background colours are left in the device context. They
    // are read before the context is released.
    brush = reinterpret_cast<HBRUSH>(
        SendMessageW(s.window(), WM_CTLCOLORSTATIC, reinterpret_cast<WPARAM>(dc), reinterpret_cast<LPARAM>(hwnd(f.plain))));
    background = GetBkColor(dc);
    text = GetTextColor(dc);
    ReleaseDC(hwnd(f.plain), dc);
  });
  EXPECT_EQ(uiTheme.load(), 1);
  // The settings are written by a background task, so the file is read only after the wait.
  ASSERT_TRUE(waitForAppSettingsSaved(std::chrono::seconds(10)));
  // The whole text is compared. The profile is "auto" because makeFrame set the saved profile to
  // 0.
  EXPECT_EQ(readWholeFile(dir.path() / "settings.json").value,
            "{\n  \"theme\": \"dark\",\n  \"vehicle_profile\": \"auto\"\n}");
  ASSERT_NE(brush, nullptr);
  // The answer is the shared brush itself, not one made for the message.
  EXPECT_EQ(reinterpret_cast<platform::Handle>(brush), uiBrushes[12]);
  LOGBRUSH lb{};
  // GetObjectW returns the number of bytes it stored, so a full LOGBRUSH proves that the handle is
  // a live brush.
  ASSERT_EQ(GetObjectW(brush, sizeof lb, &lb), static_cast<int>(sizeof lb));
  EXPECT_EQ(lb.lbColor, RGB(0x0F, 0x1E, 0x2A));
  EXPECT_EQ(background, RGB(0x0F, 0x1E, 0x2A));
  EXPECT_EQ(text, RGB(0xE6, 0xEC, 0xF2));

  const std::wstring folder = testing::besideTestProgram(L"screenshots");
  CreateDirectoryW(folder.c_str(), nullptr);
  // RDW_UPDATENOW paints before the call returns, so the picture shows the dark theme.
  s.onWindowThread([&] { RedrawWindow(s.window(), nullptr, nullptr, RDW_INVALIDATE | RDW_ERASE | RDW_ALLCHILDREN | RDW_UPDATENOW); });
  EXPECT_TRUE(testing::saveScreenshot(folder + L"\\dark_theme_frame.png"));

  s.onWindowThread([&] {
    SendMessageW(hwnd(themeCombo), CB_SETCURSEL, 0, 0);
    setThemeFromCombo();
    HDC dc = GetDC(hwnd(f.plain));
    brush = reinterpret_cast<HBRUSH>(
        SendMessageW(s.window(), WM_CTLCOLORSTATIC, reinterpret_cast<WPARAM>(dc), reinterpret_cast<LPARAM>(hwnd(f.plain))));
    ReleaseDC(hwnd(f.plain), dc);
  });
  EXPECT_EQ(uiTheme.load(), 0);
  ASSERT_TRUE(waitForAppSettingsSaved(std::chrono::seconds(10)));
  EXPECT_EQ(readWholeFile(dir.path() / "settings.json").value,
            "{\n  \"theme\": \"light\",\n  \"vehicle_profile\": \"auto\"\n}");
  EXPECT_NE(reinterpret_cast<platform::Handle>(brush), uiBrushes[12]);  // the system's colours again
  s.onWindowThread([&] { forgetFrame(f); });
  EXPECT_EQ(s.close(), 0);
}

// Windows may end the process as soon as the window has answered
// WM_ENDSESSION: a theme chosen a moment before, which the settings task has
// not written yet, is in the file by then.
TEST(ThemeLanguageWindow, AThemeChosenRightBeforeTheSessionEndsIsInTheFile) {
  testing::TempDir dir("themeend");
  DesktopSession s;
  ASSERT_NE(s.window(), nullptr);
  FrameControls f;
  // Declared after the session and so destroyed before it: if an ASSERT ends the test early,
  // writing is allowed again before the session is torn down.
  struct Release {
    ~Release() { holdAppSettingsWritesForTests(false); }
  } release;
  // Writes are held before the theme is chosen, so the settings task cannot put it in the file
  // first and hide a missing write at session end.
  holdAppSettingsWritesForTests(true);
  LRESULT mayEnd = 0;
  s.onWindowThread([&] {
    f = makeFrame(s.window(), dir.text());
    SendMessageW(hwnd(themeCombo), CB_SETCURSEL, 1, 0);
    // Sends the notification a real choice in the combo would send, so the theme change passes
    // through the window's command handling instead of a direct call.
    SendMessageW(s.window(), WM_COMMAND, MAKEWPARAM(1751, CBN_SELCHANGE), reinterpret_cast<LPARAM>(hwnd(themeCombo)));
    // A nonzero answer means that the window agrees to the end of the session.
    mayEnd = SendMessageW(s.window(), WM_QUERYENDSESSION, 0, ENDSESSION_LOGOFF);
    SendMessageW(s.window(), WM_ENDSESSION, TRUE, ENDSESSION_LOGOFF);
  });
  EXPECT_EQ(uiTheme.load(), 1);
  EXPECT_NE(mayEnd, 0);
  const std::string dark = "{\n  \"theme\": \"dark\",\n  \"vehicle_profile\": \"auto\"\n}";
  // Read while the hold is still on, so the text can only have come from the handling of
  // WM_ENDSESSION.
  EXPECT_EQ(readWholeFile(dir.path() / "settings.json").value, dark);
  holdAppSettingsWritesForTests(false);
  // With the hold lifted, a write still waiting may run now; it must leave the same text in the
  // file.
  ASSERT_TRUE(waitForAppSettingsSaved(std::chrono::seconds(10)));
  EXPECT_EQ(readWholeFile(dir.path() / "settings.json").value, dark);
  s.onWindowThread([&] { forgetFrame(f); });
  EXPECT_EQ(s.close(), 0);
}

TEST(ThemeLanguageWindow, TheBuiltInPicturesLoadIntoTheWindow) {
  DesktopSession s;
  ASSERT_NE(s.window(), nullptr);
  // The window icon comes from the icon file written beside the program at start.
  EXPECT_NE(SendMessageW(s.window(), WM_GETICON, ICON_BIG, 0), 0);
  EXPECT_NE(SendMessageW(s.window(), WM_GETICON, ICON_SMALL, 0), 0);
  HANDLE shown = nullptr, logo = nullptr;
  BITMAP bm{};
  s.onWindowThread([&] {
    const auto parent = reinterpret_cast<platform::Handle>(s.window());
    batteryPackImage = createControl("STATIC", "", 0x5000020E, 0, 0, parent, 235, 155, 880, 560);
    sidebarLogoImage = createControl("STATIC", "", 0x50000243, 0, 0, parent, 60, 600, 96, 96);
    resetPackBitmapSize();
    // The size asked for is half that of the control, 880 by 560, so the checks below show that
    // the bitmap follows the request.
    loadBatteryPackImageSized(440, 280);
    // STM_GETIMAGE returns the handle the control is showing, which is compared with packBitmap to
    // prove that this very bitmap was put in it.
    shown = reinterpret_cast<HANDLE>(SendMessageW(hwnd(batteryPackImage), STM_GETIMAGE, IMAGE_BITMAP, 0));
    if (packBitmap) GetObjectW(reinterpret_cast<HGDIOBJ>(packBitmap), sizeof bm, &bm);
    loadSidebarLogo();
    logo = reinterpret_cast<HANDLE>(SendMessageW(hwnd(sidebarLogoImage), STM_GETIMAGE, IMAGE_ICON, 0));
  });
  ASSERT_NE(packBitmap, 0u);
  EXPECT_EQ(reinterpret_cast<platform::Handle>(shown), packBitmap);
  EXPECT_EQ(bm.bmWidth, 440);
  EXPECT_EQ(bm.bmHeight, 280);
  EXPECT_NE(logo, nullptr);
  // The two controls are destroyed with the window, so their global handles are cleared before the
  // session closes.
  s.onWindowThread([&] { batteryPackImage = sidebarLogoImage = 0; });
  EXPECT_EQ(s.close(), 0);
}

}  // namespace
}  // namespace twk
