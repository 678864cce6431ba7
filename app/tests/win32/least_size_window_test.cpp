// The window at the least size a person can drag it to, which a 1024 by 768
// screen holds: the start screen and the battery page's title there.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "app/battery_controls.h"
#include "app/battery_texts.h"
#include "app/controls.h"
#include "app/language_switch.h"
#include "app/layout_geometry.h"
#include "app/theme.h"
#include "common/errorf.h"
#include "platform/win32/wide.h"
#include "testsupport/win32/desktop_session.h"
#include "testsupport/win32/text_fit.h"

namespace twk {
namespace {

using testing::DesktopSession;
using testing::hwnd;

constexpr const char* kLeastSizeLanguages[] = {"Polish", "English", "German", "Russian", "Czech"};

void chooseLanguageNow(int language) {
  SendMessageW(hwnd(languageCombo), CB_SETCURSEL, static_cast<WPARAM>(language), 0);
  setLanguageFromCombo();
}

void resizeClientTo(HWND window, int width, int height) {
  RECT outer{}, client{};
  GetWindowRect(window, &outer);
  GetClientRect(window, &client);
  SetWindowPos(window, nullptr, 0, 0, width + (outer.right - outer.left) - client.right,
               height + (outer.bottom - outer.top) - client.bottom, SWP_NOMOVE | SWP_NOZORDER);
}

// The window system holds the window at the least client area, frame aside.
TEST(LeastSizeWindow, APersonCanDragTheWindowToTheLeastClientAreaAndNoSmaller) {
  DesktopSession s;
  ASSERT_NE(s.window(), nullptr);
  SIZE least{};
  s.onWindowThread([&] { least = testing::dragToLeastSize(s.window()); });
  EXPECT_EQ(least.cx, kMinClientWidth);
  EXPECT_EQ(least.cy, kMinClientHeight);
  EXPECT_EQ(s.close(), 0);
}

// The start screen in every language, as made, 1050 wide and at the least size.
TEST(LeastSizeWindow, TheStartScreenHoldsAtEverySizeInEveryLanguage) {
  DesktopSession s;
  ASSERT_NE(s.window(), nullptr);
  std::string faults;
  s.onWindowThread([&] {
    RECT made{};
    GetClientRect(s.window(), &made);
    for (const auto& [width, height] : {std::pair<int, int>(made.right, made.bottom), {1050, made.bottom},
                                        {kMinClientWidth, kMinClientHeight}}) {
      resizeClientTo(s.window(), width, height);
      for (int language = 0; language < 5; ++language) {
        chooseLanguageNow(language);
        for (const std::string& line : testing::faultsInSight(s.window())) {
          faults += fmt::format("\n  client {}x{}, {}: {}", width, height, kLeastSizeLanguages[language], line);
        }
      }
    }
    chooseLanguageNow(0);
  });
  EXPECT_TRUE(faults.empty()) << faults;
  EXPECT_EQ(s.close(), 0);
}

// What keeps a title from holding in its box at this width: a font smaller
// than the heading font, a word broken inside, or lines taller than the box.
std::string titleFaults(int width) {
  const HWND title = hwnd(batteryTitle);
  const HGDIOBJ font = reinterpret_cast<HGDIOBJ>(SendMessageW(title, WM_GETFONT, 0, 0));
  const std::wstring text = platform::wide(DesktopSession::text(title));
  RECT box{};
  GetClientRect(title, &box);
  std::string out;
  if (font != reinterpret_cast<HGDIOBJ>(titleFont) && font != reinterpret_cast<HGDIOBJ>(headingFont)) {
    out += fmt::format(" drawn in a font smaller than the heading font at {};", width);
  }
  HDC dc = GetDC(title);
  const HGDIOBJ old = SelectObject(dc, font);
  for (std::size_t start = 0; start < text.size();) {
    std::size_t end = text.find(L' ', start);
    if (end == std::wstring::npos) end = text.size();
    SIZE word{};
    GetTextExtentPoint32W(dc, text.c_str() + start, static_cast<int>(end - start), &word);
    if (word.cx > box.right) {
      out += fmt::format(" \"{}\" ({} px) broken inside in a box {} wide at {};",
                         platform::narrow(text.substr(start, end - start)), word.cx, box.right, width);
    }
    start = end + 1;
  }
  RECT need{0, 0, box.right, 0};
  DrawTextW(dc, text.c_str(), -1, &need, DT_CALCRECT | DT_WORDBREAK | DT_NOPREFIX);
  if (need.bottom > box.bottom) out += fmt::format(" {} px of lines in a box {} high at {};", need.bottom, box.bottom, width);
  SelectObject(dc, old);
  ReleaseDC(title, dc);
  return out;
}

// The longest battery title, a Zoe's in each language: at every width from
// the least up, in steps of at most 50 pixels, it keeps the heading font (or
// the title font where it fits) and breaks only between words, in its box.
TEST(LeastSizeWindow, ALongBatteryTitleKeepsItsFontAndBreaksOnlyBetweenWords) {
  DesktopSession s({"renault"});
  ASSERT_NE(s.window(), nullptr);
  s.command(1002);  // the battery page
  ASSERT_TRUE(s.waitForPostedMessages(10000));
  constexpr const char* kTitles[] = {
      "Bateria HV — Renault Zoe Phase 1 — ZE20/ZE40", "HV Battery — Renault Zoe Phase 1 — ZE20/ZE40",
      "HV-Batterie — Renault Zoe Phase 1 — ZE20/ZE40", "HV-батарея — Renault Zoe Phase 1 — ZE20/ZE40",
      "HV baterie — Renault Zoe Phase 1 — ZE20/ZE40"};
  std::string faults;
  s.onWindowThread([&] {
    RECT made{};
    GetClientRect(s.window(), &made);
    std::vector<int> widths;
    for (int w = kMinClientWidth; w < made.right; w += 50) widths.push_back(w);
    widths.push_back(made.right);
    for (int language = 0; language < 5; ++language) {
      chooseLanguageNow(language);
      // Shown here alone: the page's tick gives it again from what the car sent.
      showBatteryTitle(kTitles[language]);
      for (const int width : widths) {
        resizeClientTo(s.window(), width, kMinClientHeight);
        if (std::string f = titleFaults(width); !f.empty()) faults += fmt::format("\n  {}:{}", kLeastSizeLanguages[language], f);
        for (const std::string& line : testing::misplacedControls(s.window())) {
          if (line.find(kTitles[language]) != std::string::npos) {
            faults += fmt::format("\n  {} at {}: {}", kLeastSizeLanguages[language], width, line);
          }
        }
      }
    }
    resizeClientTo(s.window(), made.right, made.bottom);
    chooseLanguageNow(0);
  });
  EXPECT_TRUE(faults.empty()) << faults;
  EXPECT_EQ(s.close(), 0);
}

}  // namespace
}  // namespace twk
