// The control tree, layout and navigation on the real window system.
#include <gtest/gtest.h>

#include <functional>
#include <map>
#include <ostream>
#include <set>
#include <string>

#include "app/battery_controls.h"
#include "app/controls.h"
#include "app/navigation.h"
#include "services/workspace.h"
#include "testsupport/win32/desktop_session.h"
#include "testsupport/win32/program_process.h"

namespace twk {
namespace {

using testing::DesktopSession;

using testing::hwnd;

// Checks which child controls the main window shows and where they stand. Most tests open a
// DesktopSession in this process, send WM_COMMAND to its window and compare the visible children
// with a set built from the program's global control handles. The last test starts the program as
// a separate process, where those handles are out of reach, and finds controls by identifier, or
// by class and rectangle. Both kinds measure in client coordinates after the same resize, so the
// constants of the worked example serve both.
struct Rect4 {
  int x, y, width, height;
  friend bool operator==(const Rect4&, const Rect4&) = default;
};

std::ostream& operator<<(std::ostream& os, const Rect4& r) {
  return os << "(" << r.x << ", " << r.y << ", " << r.width << ", " << r.height << ")";
}

// A child's window rectangle in its parent's client coordinates.
Rect4 rectInParent(HWND child) {
  RECT r{};
  GetWindowRect(child, &r);
  // A RECT is read here as two points, so both corners move from screen to client coordinates in
  // one call.
  MapWindowPoints(HWND_DESKTOP, GetParent(child), reinterpret_cast<POINT*>(&r), 2);
  return {r.left, r.top, r.right - r.left, r.bottom - r.top};
}

void resizeClient(HWND window, int width, int height) {
  RECT outer{}, client{};
  GetWindowRect(window, &outer);
  GetClientRect(window, &client);
  // SetWindowPos takes the outer size, so the frame's share is added to the wanted client size. If
  // the outer size were 1280 by 900 around a client of 1264 by 861, dx would be 16 and dy 39.
  const int dx = (outer.right - outer.left) - client.right;
  const int dy = (outer.bottom - outer.top) - client.bottom;
  SetWindowPos(window, nullptr, 0, 0, width + dx, height + dy, SWP_NOMOVE | SWP_NOZORDER);
}

// Only direct children are looked at. IsWindowVisible also needs the parent to be visible, so a
// hidden main window gives an empty set; a control merely covered by another still counts as
// visible.
std::set<HWND> visibleChildren(HWND parent) {
  std::set<HWND> out;
  for (HWND c = GetWindow(parent, GW_CHILD); c; c = GetWindow(c, GW_HWNDNEXT)) {
    if (IsWindowVisible(c)) out.insert(c);
  }
  return out;
}

std::set<HWND> asWindows(std::initializer_list<const ControlList*> lists, std::initializer_list<platform::Handle> more) {
  std::set<HWND> out;
  for (const ControlList* list : lists) {
    for (platform::Handle h : *list) out.insert(hwnd(h));
  }
  for (platform::Handle h : more) out.insert(hwnd(h));
  return out;
}

// The global handles are read at each call, so call this only once the session has its window.
std::set<HWND> teslaFrame() {
  return asWindows({&navButtons}, {navBatterySXButton, backButton, languageCombo, statusLine, lampLabels[0],
                                   lampLabels[1], lampLabels[2], lampTextLabel, vinBadge, sidebarLogoImage,
                                   sidebarNoticeLabel});
}

// SendMessageW returns after the window procedure has handled the command, so callers can compare
// the visible controls at once, without waiting.
void sendCommand(DesktopSession& s, int id) { SendMessageW(s.window(), WM_COMMAND, MAKEWPARAM(id, 0), 0); }

struct Expected {
  const char* what;
  Rect4 rect;
};

// The worked example of the layout: client 1264 by 861, Tesla, Model 3/Y, 96 tiles.
const Rect4 kLamps[] = {{228, 8, 241, 32}, {475, 8, 241, 32}, {722, 8, 241, 32}};
// The VIN badge at the foot of the green lamp, as tall as a line of its font (13 at least).
bool isVINBadgeBox(const Rect4& r) { return r.x == 726 && r.width == 233 && r.y + r.height == 40 && r.height >= 13; }
const Rect4 kFirstTile{404, 201, 48, 35};
// Full-width cards are 70 high with a gap of 6, so they step by 76: 150, 226, 302. The three
// narrow ones share one row and fill the same width: 57 + 57 + 62 = 176.
const Rect4 kCards[] = {{1078, 150, 176, 70}, {1078, 226, 176, 70}, {1078, 302, 176, 70}, {1078, 378, 176, 70},
                        {1078, 454, 57, 70},  {1135, 454, 57, 70},  {1192, 454, 62, 70},  {1078, 530, 176, 70}};
// Follows the last card by the same gap: 530 + 70 + 6 = 606.
const Rect4 kBMSBox{1078, 606, 176, 217};
const Rect4 kVitalsList{235, 195, 949, 606};

TEST(ShellWindow, AResizeLaysOutTheWorkedExample) {
  DesktopSession s({"--brand=TESLA"});
  ASSERT_NE(s.window(), nullptr);
  s.onWindowThread([&] { resizeClient(s.window(), 1264, 861); });
  RECT client{};
  GetClientRect(s.window(), &client);
  // The rectangles below hold for this client size alone, so the test stops here if the window did
  // not take it.
  ASSERT_EQ(client.right, 1264);
  ASSERT_EQ(client.bottom, 861);
  for (int i = 0; i < 3; ++i) EXPECT_EQ(rectInParent(hwnd(lampLabels[static_cast<std::size_t>(i)])), kLamps[i]) << i;
  EXPECT_TRUE(isVINBadgeBox(rectInParent(hwnd(vinBadge)))) << rectInParent(hwnd(vinBadge));
  EXPECT_EQ(rectInParent(hwnd(cellLabels[0])), kFirstTile);
  for (int c = 0; c < 8; ++c) EXPECT_EQ(rectInParent(hwnd(statCardFrames[static_cast<std::size_t>(c)])), kCards[c]);
  EXPECT_EQ(rectInParent(hwnd(bmsStatusFrame)), kBMSBox);
  EXPECT_EQ(rectInParent(hwnd(vitalsList)), kVitalsList);
  EXPECT_EQ(s.close(), 0);
}

// GetDlgItem finds a control by its identifier: two controls with one would
// make it find either. Controls without an identifier have 0.
TEST(ShellWindow, NoTwoControlsShareAnIdentifier) {
  DesktopSession s({"--brand=PORSCHE"});
  ASSERT_NE(s.window(), nullptr);
  std::map<int, int> controls;
  s.onWindowThread([&] {
    for (HWND c = GetWindow(s.window(), GW_CHILD); c; c = GetWindow(c, GW_HWNDNEXT)) {
      if (const int id = GetDlgCtrlID(c); id != 0) ++controls[id];
    }
  });
  // The lower bound matters because the loop below would also pass on an empty map.
  EXPECT_GT(controls.size(), 250u) << "every control with an identifier, the 198 tiles among them";
  for (const auto& [id, count] : controls) EXPECT_EQ(count, 1) << "identifier " << id;
  s.onWindowThread([&] {
    // Tile identifiers run on without gaps in the order of cellLabels, so tile t is found at the
    // first identifier plus t.
    for (int t = 0; t < kCellTileCount; ++t) EXPECT_EQ(GetDlgItem(s.window(), kFirstCellTileId + t), hwnd(cellLabels[t]));
    EXPECT_EQ(GetDlgItem(s.window(), 1701), hwnd(busProfileCombo));
    EXPECT_EQ(GetDlgItem(s.window(), 1704), hwnd(batteryReportButton));
  });
  EXPECT_EQ(s.close(), 0);
}

TEST(ShellWindow, OnlyTheCurrentPageIsVisible) {
  DesktopSession s({"--brand=TESLA"});
  ASSERT_NE(s.window(), nullptr);
  struct Case {
    int command, page;
  };
  // Command numbers do not follow page numbers: 1005 opens page 10 and 1006 page 4. Two commands
  // can also share a page, as 1002 and 1003 do with page 2.
  const Case cases[] = {{1001, 1}, {1002, 2}, {1003, 2}, {1004, 3}, {1005, 10}, {1006, 4}, {1007, 5},
                        {1008, 6}, {1009, 7}, {1010, 8}, {1000, 0}, {1106, 4}, {1102, 2}};
  for (const auto& c : cases) {
    sendCommand(s, c.command);
    std::set<HWND> want = teslaFrame();
    for (platform::Handle h : pages[static_cast<std::size_t>(c.page)]) {
      // A tile the 96 groups leave unused has no size and stays hidden.
      if (c.page != 2 || !isUnusedCellTile(h)) want.insert(hwnd(h));
    }
    // Comparing whole sets catches a control left over from the previous page as well as one that
    // failed to appear.
    EXPECT_EQ(visibleChildren(s.window()), want) << c.command;
  }
  sendCommand(s, 1011);  // settings: the menu alone
  // Page 9 is not in the table above because its list is not shown whole: after this command its
  // first control and the two buttons are expected, and nothing else of it.
  EXPECT_EQ(visibleChildren(s.window()), [] {
    std::set<HWND> want = teslaFrame();
    for (platform::Handle h : {pages[9][0], settingsBrightnessButton, settingsAdminButton}) want.insert(hwnd(h));
    return want;
  }());
  EXPECT_EQ(s.close(), 0);
}

TEST(ShellWindow, EnteringAndLeavingEachWorkspace) {
  DesktopSession s;
  ASSERT_NE(s.window(), nullptr);
  const std::set<HWND> startScreen = asWindows({&startScreenControls}, {});
  EXPECT_EQ(visibleChildren(s.window()), startScreen);
  for (int tile : {980, 981, 983, 984, 985, 986, 987}) {
    sendCommand(s, tile);
    // 2 is the Tesla brand, the one workspace here that shows the extra battery button and its
    // dashboard tile.
    const bool tesla = workspaceBrand.load() == 2;
    std::set<HWND> want = asWindows({&navButtons, &pages[0]}, {backButton, languageCombo, statusLine, lampLabels[0],
                                                               lampLabels[1], lampLabels[2], lampTextLabel, vinBadge,
                                                               sidebarLogoImage, sidebarNoticeLabel});
    if (tesla) {
      want.insert(hwnd(navBatterySXButton));
    } else {
      // The tile belongs to page 0, so it is already in the set and has to be taken out for the
      // other brands.
      want.erase(hwnd(dashBatterySXTile));
    }
    EXPECT_EQ(visibleChildren(s.window()), want) << tile;
    EXPECT_EQ(DesktopSession::text(s.window()), windowTitleForBrand(workspaceBrand.load()));
    // Moves off the dashboard before leaving, so the return to the start screen has to hide
    // another page, and the next round shows that entering a workspace opens page 0 again.
    sendCommand(s, 1008);
    sendCommand(s, 990);
    EXPECT_EQ(visibleChildren(s.window()), startScreen) << tile;
    EXPECT_EQ(DesktopSession::text(s.window()), "Tarnwick Diagnostics v0.7.1 MULTI-BRAND");
  }
  EXPECT_EQ(s.close(), 0);
}

TEST(ShellWindow, TheTeslaWorkspaceFromTheCommandLine) {
  DesktopSession s({"--brand=TESLA"});
  ASSERT_NE(s.window(), nullptr);
  EXPECT_TRUE(DesktopSession::visible(hwnd(navBatterySXButton)));
  EXPECT_TRUE(DesktopSession::visible(hwnd(dashBatterySXTile)));
  EXPECT_FALSE(DesktopSession::visible(hwnd(startScreenControls[0])));
  EXPECT_EQ(DesktopSession::text(hwnd(navButtons[2])), "▣  Bateria HV 3/Y");
  EXPECT_EQ(s.close(), 0);
}

// The real program as its own process: the same rectangles after the same resize.
TEST(ShellProgram, TheProgramLaysOutTheWorkedExample) {
  testing::ProgramProcess p({"--brand=TESLA"});
  ASSERT_TRUE(p.started());
  const HWND w = p.findWindow(testing::kProgramWindowClass, 20000);
  ASSERT_NE(w, nullptr);
  resizeClient(w, 1264, 861);
  // Lamp identifiers start at 1505, so 1507 is the third lamp, the one compared with kLamps[2].
  const HWND greenLamp = GetDlgItem(w, 1507);
  ASSERT_NE(greenLamp, nullptr);
  // The layout runs in the other process, so its result is waited for. The remaining rectangles
  // are read once this lamp is in place.
  EXPECT_TRUE(testing::pumpUntil([&] { return rectInParent(greenLamp) == kLamps[2]; }, 10000));
  for (int i = 0; i < 3; ++i) EXPECT_EQ(rectInParent(GetDlgItem(w, 1505 + i)), kLamps[i]) << i;
  EXPECT_EQ(rectInParent(GetDlgItem(w, kFirstCellTileId)), kFirstTile);
  // Controls without an identifier are known by their class and place.
  auto hasChildWhere = [&](const wchar_t* className, const std::function<bool(const Rect4&)>& at) {
    for (HWND c = GetWindow(w, GW_CHILD); c; c = GetWindow(c, GW_HWNDNEXT)) {
      wchar_t name[64];
      GetClassNameW(c, name, 64);
      // Class names do not depend on case, so the comparison ignores it. Many children share the
      // class Static, and the rectangle decides which one is meant.
      if (lstrcmpiW(name, className) == 0 && at(rectInParent(c))) return true;
    }
    return false;
  };
  auto hasChild = [&](const wchar_t* className, const Rect4& want) {
    return hasChildWhere(className, [&](const Rect4& r) { return r == want; });
  };
  EXPECT_TRUE(hasChildWhere(L"Static", isVINBadgeBox));
  for (const Rect4& card : kCards) EXPECT_TRUE(hasChild(L"Static", card)) << card;
  EXPECT_TRUE(hasChild(L"Static", kBMSBox));
  EXPECT_TRUE(hasChild(L"SysListView32", kVitalsList));
  PostMessageW(w, WM_CLOSE, 0, 0);
  EXPECT_EQ(p.waitExit(20000).value_or(99), 0u);
}

}  // namespace
}  // namespace twk
