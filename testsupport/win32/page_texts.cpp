/*
 * Collects the texts a window's child controls show, for one page or for each sidebar page in
 * turn. textsOfEveryPage skips commands whose button is hidden, opens the others through
 * openSidebarPage, and then runs visibleTexts on the window thread. There takeChild files each
 * control's text and place in a map keyed by window handle. The waiting for posted messages is
 * done outside onWindowThread, before the texts are read.
 */
#include "testsupport/win32/page_texts.h"

#include "common/errorf.h"
#include "platform/win32/wide.h"

namespace twk::testing {
namespace {

// The sidebar's commands in sidebar order (1003 is the Tesla workspace's legacy S/X battery view).
constexpr struct SidebarEntry {
  int command;
  const char* name;
} kSidebar[] = {
    {1000, "dashboard"}, {1001, "connection"}, {1002, "battery"},  {1003, "battery S/X"},
    {1004, "VITALS"},    {1005, "procedures"}, {1006, "alerts"},   {1007, "live data"},
    {1008, "CAN recorder"}, {1009, "sessions"}, {1010, "information"}, {1011, "settings"},
};

constexpr int kLanguageComboId = 1750;

std::string windowClass(HWND w) {
  wchar_t cls[64] = {};
  GetClassNameW(w, cls, 64);
  return platform::narrow(cls);
}

std::string comboItems(HWND w) {
  std::string out;
  const int n = static_cast<int>(SendMessageW(w, CB_GETCOUNT, 0, 0));
  for (int i = 0; i < n; ++i) {
    // CB_GETLBTEXTLEN leaves out the terminator that CB_GETLBTEXT writes, so the buffer is one
    // longer and cut back afterwards. An error is negative, and that item is skipped.
    const int length = static_cast<int>(SendMessageW(w, CB_GETLBTEXTLEN, static_cast<WPARAM>(i), 0));
    if (length < 0) continue;
    std::wstring item(static_cast<std::size_t>(length) + 1, L'\0');
    SendMessageW(w, CB_GETLBTEXT, static_cast<WPARAM>(i), reinterpret_cast<LPARAM>(item.data()));
    item.resize(static_cast<std::size_t>(length));
    if (!out.empty()) out += " | ";
    out += platform::narrow(item);
  }
  return out;
}

struct Walk {
  HWND window;
  std::map<HWND, ShownText>* out;
};

BOOL CALLBACK takeChild(HWND w, LPARAM p) {
  auto& walk = *reinterpret_cast<Walk*>(p);
  // Returning TRUE goes on to the next child; a control inside a hidden parent also counts as not
  // visible.
  if (!IsWindowVisible(w)) return TRUE;
  const std::string cls = windowClass(w);
  std::string text;
  if (lstrcmpiW(platform::wide(cls).c_str(), L"ComboBox") == 0) {
    text = comboItems(w);
  } else if (lstrcmpiW(platform::wide(cls).c_str(), L"Static") == 0 ||
             lstrcmpiW(platform::wide(cls).c_str(), L"Button") == 0) {
    text = DesktopSession::text(w);
  } else {
    return TRUE;
  }
  if (text.empty()) return TRUE;
  RECT place{};
  GetWindowRect(w, &place);
  // Turns both corners from screen to client coordinates: with the client area's origin at 100,50
  // on the screen, a control at 1065,128 gets 965,78.
  MapWindowPoints(HWND_DESKTOP, walk.window, reinterpret_cast<POINT*>(&place), 2);
  // A control of no size, or one kept outside the client area, shows nothing.
  RECT client{}, seen{};
  GetClientRect(walk.window, &client);
  if (!IntersectRect(&seen, &place, &client)) return TRUE;
  (*walk.out)[w] = {GetDlgCtrlID(w), cls, static_cast<int>(place.left), static_cast<int>(place.top), text};
  return TRUE;
}

}  // namespace

std::string describeControl(const ShownText& t) {
  return fmt::format("control {} ({} at {},{})", t.id, t.className, t.x, t.y);
}

std::map<HWND, ShownText> visibleTexts(HWND window) {
  std::map<HWND, ShownText> out;
  Walk walk{window, &out};
  // The enumeration ends before this call returns, so passing the address of a local is enough. It
  // reaches nested children as well as direct ones.
  EnumChildWindows(window, takeChild, reinterpret_cast<LPARAM>(&walk));
  return out;
}

void selectLanguage(DesktopSession& s, int language) {
  s.onWindowThread([&] {
    const HWND c = s.control(kLanguageComboId);
    // CB_SETCURSEL sends no CBN_SELCHANGE by itself, so the notification is sent to the window
    // explicitly.
    SendMessageW(c, CB_SETCURSEL, static_cast<WPARAM>(language), 0);
    SendMessageW(s.window(), WM_COMMAND, MAKEWPARAM(kLanguageComboId, CBN_SELCHANGE), reinterpret_cast<LPARAM>(c));
  });
}

void openSidebarPage(DesktopSession& s, int command) {
  s.command(command);
  s.waitForPostedMessages(10000);
}

std::vector<PageTexts> textsOfEveryPage(DesktopSession& s) {
  std::vector<PageTexts> pages;
  for (const auto& entry : kSidebar) {
    const HWND button = s.control(entry.command);
    bool shown = false;
    s.onWindowThread([&] { shown = button && IsWindowVisible(button); });
    if (!shown) continue;  // not a page of this workspace
    openSidebarPage(s, entry.command);
    PageTexts page{entry.name, {}};
    s.onWindowThread([&] { page.texts = visibleTexts(s.window()); });
    pages.push_back(std::move(page));
  }
  return pages;
}

}  // namespace twk::testing
