#include "testsupport/win32/text_fit.h"

#include <filesystem>
#include <map>
#include <optional>
#include <tuple>

#include "common/errorf.h"
#include "common/path_text.h"
#include "platform/win32/wide.h"
#include "services/folders.h"
#include "testsupport/temp_dir.h"
#include "testsupport/win32/connection_window.h"

namespace twk::testing {
namespace {

constexpr int kLanguageCombo = 1750, kThemeCombo = 1751;
constexpr int kBatteryPage = 1002, kSettingsPage = 1011;
constexpr int kSettingsBrightness = 1801, kSettingsAdmin = 1802, kSettingsBack = 1803;

struct Page {
  int command;
  const char* name;
  bool laidOutByWidth;  // false: its controls keep their places whatever the window's size
};
// The sidebar's pages (1003 is the Tesla workspace's legacy S/X battery view).
constexpr Page kPages[] = {
    {1000, "dashboard", false},  {1001, "connection", false}, {1002, "battery", true},
    {1003, "battery S/X", true}, {1004, "VITALS", true},      {1005, "procedures", true},
    {1006, "alerts", true},      {1007, "live data", true},   {1008, "CAN recorder", true},
    {1009, "sessions", true},    {1010, "information", false}, {1011, "settings", false},
};
constexpr const char* kLanguages[] = {"Polish", "English", "German", "Russian", "Czech"};

bool isClass(HWND w, const wchar_t* name) {
  wchar_t cls[64] = {};
  GetClassNameW(w, cls, 64);
  return lstrcmpiW(cls, name) == 0;
}

// How the control lays its text out: one line, or broken into words; none
// when it shows no text of its own (pictures, frames, lists).
std::optional<UINT> drawFormat(HWND w) {
  const LONG style = GetWindowLongW(w, GWL_STYLE);
  if (isClass(w, L"Static")) {
    const LONG type = style & SS_TYPEMASK;
    switch (type) {
      case SS_LEFT:
      case SS_CENTER:
      case SS_RIGHT:
        return (style & SS_CENTERIMAGE) ? DT_SINGLELINE : DT_WORDBREAK;
      case SS_SIMPLE:
      case SS_LEFTNOWORDWRAP:
      case SS_OWNERDRAW:
        return DT_SINGLELINE;
      default:
        return std::nullopt;
    }
  }
  if (isClass(w, L"Button")) {
    if ((style & BS_TYPEMASK) == BS_GROUPBOX) return DT_SINGLELINE;
    return (style & BS_MULTILINE) ? DT_WORDBREAK : DT_SINGLELINE;
  }
  return std::nullopt;
}

struct Found {
  HWND window;
  std::vector<TextMisfit>* out;
};

BOOL CALLBACK checkChild(HWND w, LPARAM p) {
  auto& found = *reinterpret_cast<Found*>(p);
  if (!IsWindowVisible(w)) return TRUE;
  const auto format = drawFormat(w);
  if (!format) return TRUE;
  RECT client{};
  if (!GetClientRect(w, &client) || client.right <= 0 || client.bottom <= 0) return TRUE;
  const int length = GetWindowTextLengthW(w);
  if (length <= 0) return TRUE;
  std::wstring text(static_cast<std::size_t>(length) + 1, L'\0');
  text.resize(static_cast<std::size_t>(GetWindowTextW(w, text.data(), length + 1)));
  if (text.empty()) return TRUE;

  HDC dc = GetDC(w);
  if (!dc) return TRUE;
  const HGDIOBJ font = reinterpret_cast<HGDIOBJ>(SendMessageW(w, WM_GETFONT, 0, 0));
  const HGDIOBJ old = font ? SelectObject(dc, font) : nullptr;
  RECT need{0, 0, client.right, 0};
  DrawTextW(dc, text.c_str(), -1, &need, DT_CALCRECT | DT_NOPREFIX | DT_EXPANDTABS | *format);
  if (old) SelectObject(dc, old);
  ReleaseDC(w, dc);

  const int needWidth = need.right - need.left, needHeight = need.bottom - need.top;
  if (needWidth <= client.right && needHeight <= client.bottom) return TRUE;
  RECT place{};
  GetWindowRect(w, &place);
  MapWindowPoints(HWND_DESKTOP, found.window, reinterpret_cast<POINT*>(&place), 2);
  wchar_t cls[64] = {};
  GetClassNameW(w, cls, 64);
  found.out->push_back({GetDlgCtrlID(w), platform::narrow(cls), platform::narrow(text.c_str()), place.left, place.top,
                        static_cast<int>(client.right), static_cast<int>(client.bottom), needWidth, needHeight});
  return TRUE;
}

// A choice in a combo of the window, as a person makes it.
void choose(DesktopSession& s, int combo, int item) {
  s.onWindowThread([&] {
    const HWND c = s.control(combo);
    SendMessageW(c, CB_SETCURSEL, static_cast<WPARAM>(item), 0);
    SendMessageW(s.window(), WM_COMMAND, MAKEWPARAM(combo, CBN_SELCHANGE), reinterpret_cast<LPARAM>(c));
  });
}
void chooseLanguage(DesktopSession& s, int language) { choose(s, kLanguageCombo, language); }
void chooseTheme(DesktopSession& s, int theme) { choose(s, kThemeCombo, theme); }

// A sidebar or panel button, once the window has handled it.
void press(DesktopSession& s, int id) {
  s.command(id);
  s.waitForPostedMessages(10000);
}

}  // namespace

std::vector<TextMisfit> misfitTexts(HWND window) {
  std::vector<TextMisfit> out;
  Found found{window, &out};
  EnumChildWindows(window, checkChild, reinterpret_cast<LPARAM>(&found));
  return out;
}

std::string describeMisfit(const TextMisfit& m) {
  return fmt::format("control {} ({} at {},{}) \"{}\": box {}x{}, text {}x{}", m.id, m.className, m.x, m.y, m.text,
                     m.boxWidth, m.boxHeight, m.needWidth, m.needHeight);
}

std::vector<std::string> textsThatDoNotFit(DesktopSession& s, const std::string& make,
                                           const std::vector<WindowState>& states) {
  // A control that does not fit on several pages is named once, with the first page.
  std::map<std::tuple<std::string, int, std::string>, std::pair<std::string, int>> seen;
  auto look = [&](const std::string& size, int language, const std::string& page, const WindowState* state = nullptr) {
    std::vector<TextMisfit> found;
    s.onWindowThread([&] {
      if (state) state->enter();
      found = misfitTexts(s.window());
      if (state) state->leave();
    });
    for (const TextMisfit& m : found) {
      auto [it, fresh] = seen.try_emplace({size, language, describeMisfit(m)}, page, 0);
      if (!fresh) ++it->second.second;
    }
  };
  RECT created{};
  s.onWindowThread([&] { GetWindowRect(s.window(), &created); });
  // The window as the program made it on the test's screen, and as narrow as
  // it makes it on a screen just wide enough (1050 pixels).
  const int madeWidth = static_cast<int>(created.right - created.left);
  for (const int width : {madeWidth, 1050}) {
    std::string size;
    s.onWindowThread([&] {
      SetWindowPos(s.window(), nullptr, 0, 0, width, created.bottom - created.top, SWP_NOMOVE | SWP_NOZORDER);
      RECT client{};
      GetClientRect(s.window(), &client);
      size = fmt::format("client {}x{}", client.right, client.bottom);
    });
    for (int language = 0; language < 5; ++language) {
      chooseLanguage(s, language);
      for (const Page& p : kPages) {
        const HWND button = s.control(p.command);
        bool shown = false;
        s.onWindowThread([&] { shown = button && IsWindowVisible(button); });
        if (!shown) continue;  // not a page of this workspace
        if (width != madeWidth && !p.laidOutByWidth) continue;  // as it was at the first width
        press(s, p.command);
        look(size, language, p.name);
        if (p.command == kSettingsPage) {
          press(s, kSettingsBrightness);
          look(size, language, "settings / brightness");
          press(s, kSettingsBack);
          press(s, kSettingsAdmin);
          look(size, language, "settings / administrator login");
          press(s, kSettingsBack);
        }
      }
      press(s, kBatteryPage);
      for (const WindowState& state : states) look(size, language, state.name, &state);
    }
  }
  s.onWindowThread([&] {
    SetWindowPos(s.window(), nullptr, 0, 0, created.right - created.left, created.bottom - created.top,
                 SWP_NOMOVE | SWP_NOZORDER);
  });
  chooseLanguage(s, 0);
  press(s, kBatteryPage);

  std::vector<std::string> lines;
  for (const auto& [key, where] : seen) {
    const auto& [size, language, what] = key;
    const auto& [page, more] = where;
    std::string line = make + ", " + size + ", " + kLanguages[language] + ", " + page;
    if (more > 0) line += fmt::format(" (and {} more pages)", more);
    lines.push_back(line + ": " + what);
  }
  return lines;
}

bool shootBatteryPageIn(DesktopSession& s, const std::string& name, int language) {
  press(s, kBatteryPage);
  chooseLanguage(s, language);
  const bool shot = shootWindow(s, name);
  chooseLanguage(s, 0);
  return shot;
}

bool shootBatteryPageDark(DesktopSession& s, const std::string& name, int page,
                          const std::function<void()>& whileDark) {
  // The theme is saved in the program folder, which the other test programs
  // start from: here it is a folder of the test's own, with the pictures.
  TempDir folder("dark_theme");
  std::string saved;
  s.onWindowThread([&] {
    saved = appDir;
    for (const char* picture : {"battery_pack_model3.bmp", "battery_pack_sx.bmp"}) {
      std::error_code ec;
      std::filesystem::copy_file(pathFromUtf8(saved) / picture, folder.path() / picture, ec);
    }
    appDir = folder.text();
  });
  press(s, page);
  chooseTheme(s, 1);
  const bool shot = shootWindow(s, name);
  if (whileDark) whileDark();
  chooseTheme(s, 0);
  s.onWindowThread([&] { appDir = saved; });
  return shot;
}

}  // namespace twk::testing
