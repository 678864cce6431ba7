#include "testsupport/win32/text_fit.h"

#include <commctrl.h>

#include <algorithm>
#include <cstdlib>
#include <filesystem>
#include <map>
#include <optional>
#include <tuple>

#include "app/battery_controls.h"
#include "app/layout_geometry.h"
#include "app/navigation.h"
#include "common/errorf.h"
#include "common/path_text.h"
#include "platform/win32/wide.h"
#include "platform/window_system.h"
#include "services/folders.h"
#include "tesla/tesla_state.h"
#include "testsupport/temp_dir.h"
#include "testsupport/win32/connection_window.h"
#include "vehicle/vehicle_profile.h"

namespace twk::testing {
namespace {

constexpr int kLanguageCombo = 1750, kThemeCombo = 1751;
constexpr int kBatteryPage = 1002, kSettingsPage = 1011;
constexpr int kSettingsBrightness = 1801, kSettingsAdmin = 1802, kSettingsBack = 1803;

struct Page {
  int command;
  const char* name;
};
// The sidebar's pages (1003 is the Tesla workspace's legacy S/X battery view).
constexpr Page kPages[] = {
    {1000, "dashboard"}, {1001, "connection"},   {1002, "battery"},  {1003, "battery S/X"},
    {1004, "VITALS"},    {1005, "procedures"},   {1006, "alerts"},   {1007, "live data"},
    {1008, "CAN recorder"}, {1009, "sessions"}, {1010, "information"}, {1011, "settings"},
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

// What a walk has measured already: the same texts in the same fonts come
// back on every page, in every size.
struct Measured {
  std::map<std::tuple<HGDIOBJ, std::wstring, LONG, UINT>, SIZE> needs;  // font, text, width, format
  std::map<std::pair<HGDIOBJ, std::wstring>, std::wstring> missing;     // font, text: characters without a glyph
};
Measured* walkMeasured = nullptr;  // while a walk runs (on the window thread)

class WalkMeasures {
 public:
  WalkMeasures() { walkMeasured = &measured_; }
  ~WalkMeasures() { walkMeasured = nullptr; }
  WalkMeasures(const WalkMeasures&) = delete;
  WalkMeasures& operator=(const WalkMeasures&) = delete;

 private:
  Measured measured_;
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

  const HGDIOBJ font = reinterpret_cast<HGDIOBJ>(SendMessageW(w, WM_GETFONT, 0, 0));
  const auto key = std::make_tuple(font, text, client.right, *format);
  SIZE size{};
  bool known = false;
  if (walkMeasured) {
    if (const auto it = walkMeasured->needs.find(key); it != walkMeasured->needs.end()) {
      size = it->second;
      known = true;
    }
  }
  if (!known) {
    HDC dc = GetDC(w);
    if (!dc) return TRUE;
    const HGDIOBJ old = font ? SelectObject(dc, font) : nullptr;
    RECT need{0, 0, client.right, 0};
    DrawTextW(dc, text.c_str(), -1, &need, DT_CALCRECT | DT_NOPREFIX | DT_EXPANDTABS | *format);
    if (old) SelectObject(dc, old);
    ReleaseDC(w, dc);
    size = {need.right - need.left, need.bottom - need.top};
    if (walkMeasured) walkMeasured->needs.emplace(key, size);
  }

  const int needWidth = static_cast<int>(size.cx), needHeight = static_cast<int>(size.cy);
  // One line drawn whole still shows a line break as an empty box and runs its lines together.
  const bool breakOnOneLine = (*format & DT_SINGLELINE) && text.find_first_of(L"\r\n") != std::wstring::npos;
  if (needWidth <= client.right && needHeight <= client.bottom && !breakOnOneLine) return TRUE;
  RECT place{};
  GetWindowRect(w, &place);
  MapWindowPoints(HWND_DESKTOP, found.window, reinterpret_cast<POINT*>(&place), 2);
  wchar_t cls[64] = {};
  GetClassNameW(w, cls, 64);
  found.out->push_back({GetDlgCtrlID(w), platform::narrow(cls), platform::narrow(text.c_str()), place.left, place.top,
                        static_cast<int>(client.right), static_cast<int>(client.bottom), needWidth, needHeight,
                        breakOnOneLine});
  return TRUE;
}

// A visible control with a size, in the main window's client coordinates.
struct Placed {
  HWND w;
  RECT r;
};

std::string describeControl(HWND w, const RECT& r) {
  wchar_t cls[64] = {};
  GetClassNameW(w, cls, 64);
  std::string text = DesktopSession::text(w);
  if (const auto cut = text.find_first_of("\r\n"); cut != std::string::npos) text = text.substr(0, cut) + "…";
  return fmt::format("control {} ({} {},{} {}x{} \"{}\")", GetDlgCtrlID(w), platform::narrow(cls), r.left, r.top,
                     r.right - r.left, r.bottom - r.top, text);
}

std::vector<Placed> placedControls(HWND window) {
  std::vector<Placed> out;
  for (HWND c = GetWindow(window, GW_CHILD); c; c = GetWindow(c, GW_HWNDNEXT)) {
    if (!IsWindowVisible(c)) continue;
    RECT r{};
    GetWindowRect(c, &r);
    MapWindowPoints(HWND_DESKTOP, window, reinterpret_cast<POINT*>(&r), 2);
    if (r.right <= r.left || r.bottom <= r.top) continue;  // laid out with no size: not in use
    out.push_back({c, r});
  }
  return out;
}

// A control others may lie inside: a bordered static (a card, a lamp) or a picture.
bool isFrame(HWND w) {
  if (!isClass(w, L"Static")) return false;
  const LONG style = GetWindowLongW(w, GWL_STYLE);
  const LONG type = style & SS_TYPEMASK;
  return (style & WS_BORDER) || type == SS_BITMAP || type == SS_ICON;
}

bool inside(const RECT& in, const RECT& out) {
  return in.left >= out.left && in.top >= out.top && in.right <= out.right && in.bottom <= out.bottom;
}

// The texts a control shows: its own, and the rows a list shows now.
std::vector<std::wstring> shownTexts(HWND w) {
  std::vector<std::wstring> texts;
  const int length = GetWindowTextLengthW(w);
  if (length > 0) {
    std::wstring text(static_cast<std::size_t>(length) + 1, L'\0');
    text.resize(static_cast<std::size_t>(GetWindowTextW(w, text.data(), length + 1)));
    texts.push_back(std::move(text));
  }
  if (isClass(w, L"ListBox")) {
    const int n = static_cast<int>(SendMessageW(w, LB_GETCOUNT, 0, 0));
    const int top = static_cast<int>(SendMessageW(w, LB_GETTOPINDEX, 0, 0));
    const int rowHeight = std::max(1, static_cast<int>(SendMessageW(w, LB_GETITEMHEIGHT, 0, 0)));
    RECT box{};
    GetClientRect(w, &box);
    const int last = std::min(n, top + static_cast<int>(box.bottom) / rowHeight + 1);
    for (int i = std::max(0, top); i < last; ++i) {
      const int len = static_cast<int>(SendMessageW(w, LB_GETTEXTLEN, static_cast<WPARAM>(i), 0));
      if (len <= 0) continue;
      std::wstring row(static_cast<std::size_t>(len) + 1, L'\0');
      row.resize(static_cast<std::size_t>(SendMessageW(w, LB_GETTEXT, static_cast<WPARAM>(i),
                                                       reinterpret_cast<LPARAM>(row.data()))));
      texts.push_back(std::move(row));
    }
  }
  if (isClass(w, WC_LISTVIEWW)) {
    const int n = static_cast<int>(SendMessageW(w, LVM_GETITEMCOUNT, 0, 0));
    const int top = static_cast<int>(SendMessageW(w, LVM_GETTOPINDEX, 0, 0));
    const int last = std::min(n, top + static_cast<int>(SendMessageW(w, LVM_GETCOUNTPERPAGE, 0, 0)) + 1);
    for (int i = std::max(0, top); i < last; ++i) {
      for (int sub = 0; sub < 3; ++sub) {
        const std::string cell = platform::ws().listViewItemText(reinterpret_cast<platform::Handle>(w), i, sub);
        if (!cell.empty()) texts.push_back(platform::wide(cell));
      }
    }
  }
  return texts;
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

std::vector<std::string> misplacedControls(HWND window) {
  RECT client{};
  GetClientRect(window, &client);
  const std::vector<Placed> placed = placedControls(window);
  std::vector<std::string> out;
  for (const Placed& p : placed) {
    if (!inside(p.r, client)) {
      out.push_back(describeControl(p.w, p.r) + fmt::format(" reaches outside the client area {}x{}", client.right,
                                                            client.bottom));
    }
  }
  for (std::size_t i = 0; i < placed.size(); ++i) {
    for (std::size_t j = i + 1; j < placed.size(); ++j) {
      const Placed &a = placed[i], &b = placed[j];
      RECT common{};
      if (!IntersectRect(&common, &a.r, &b.r)) continue;
      if ((isFrame(a.w) && inside(b.r, a.r)) || (isFrame(b.w) && inside(a.r, b.r))) continue;
      out.push_back(describeControl(a.w, a.r) + " overlaps " + describeControl(b.w, b.r));
    }
  }
  return out;
}

// The characters of text that the font selected into dc has no glyph for.
std::wstring glyphsMissing(HDC dc, HGDIOBJ font, const std::wstring& text) {
  const auto key = std::make_pair(font, text);
  if (walkMeasured) {
    if (const auto known = walkMeasured->missing.find(key); known != walkMeasured->missing.end()) return known->second;
  }
  std::wstring missing;
  std::vector<WORD> glyphs(text.size());
  if (GetGlyphIndicesW(dc, text.c_str(), static_cast<int>(text.size()), glyphs.data(), GGI_MARK_NONEXISTING_GLYPHS) !=
      GDI_ERROR) {
    for (std::size_t i = 0; i < text.size(); ++i) {
      // Line breaks and tabs are laid out, not drawn.
      if (glyphs[i] == 0xFFFF && text[i] >= L' ' && missing.find(text[i]) == std::wstring::npos) missing += text[i];
    }
  }
  if (walkMeasured) walkMeasured->missing.emplace(key, missing);
  return missing;
}

std::vector<std::string> textsWithMissingGlyphs(HWND window) {
  std::vector<std::string> out;
  // Whether a font has a glyph does not depend on the device: one context for all.
  HDC dc = CreateCompatibleDC(nullptr);
  if (!dc) return {"no device context to look up glyphs in"};
  const HGDIOBJ original = GetCurrentObject(dc, OBJ_FONT);
  for (const Placed& p : placedControls(window)) {
    const std::vector<std::wstring> texts = shownTexts(p.w);
    if (texts.empty()) continue;
    const HGDIOBJ font = reinterpret_cast<HGDIOBJ>(SendMessageW(p.w, WM_GETFONT, 0, 0));
    SelectObject(dc, font ? font : original);
    std::wstring missing;
    for (const std::wstring& text : texts) {
      for (wchar_t c : glyphsMissing(dc, font, text)) {
        if (missing.find(c) == std::wstring::npos) missing += c;
      }
    }
    if (missing.empty()) continue;
    wchar_t face[LF_FACESIZE] = {};
    GetTextFaceW(dc, LF_FACESIZE, face);
    std::string codes;
    for (wchar_t c : missing) codes += fmt::format(" U+{:04X}", static_cast<unsigned>(c));
    out.push_back(describeControl(p.w, p.r) + " draws \"" + platform::narrow(missing) + "\" (" + codes.substr(1) +
                  ") without a glyph in its font " + platform::narrow(face));
  }
  SelectObject(dc, original);
  DeleteDC(dc);
  return out;
}

std::vector<std::string> faultsInSight(HWND window) {
  std::vector<std::string> found;
  for (const TextMisfit& m : misfitTexts(window)) found.push_back(describeMisfit(m));
  for (std::string& line : misplacedControls(window)) found.push_back(std::move(line));
  for (std::string& line : textsWithMissingGlyphs(window)) found.push_back(std::move(line));
  return found;
}

SIZE dragToLeastSize(HWND window) {
  SetWindowPos(window, nullptr, 0, 0, 1, 1, SWP_NOMOVE | SWP_NOZORDER);
  RECT client{};
  GetClientRect(window, &client);
  return {client.right, client.bottom};
}

std::string describeMisfit(const TextMisfit& m) {
  return fmt::format("control {} ({} at {},{}) \"{}\": box {}x{}, text {}x{}{}", m.id, m.className, m.x, m.y, m.text,
                     m.boxWidth, m.boxHeight, m.needWidth, m.needHeight,
                     m.lineBreakOnOneLine ? ", its line break drawn on one line" : "");
}

namespace {

// What a walk found: a fault that shows on several pages is named once per
// size and language, with the first page it showed on.
class Findings {
 public:
  void add(const std::string& size, int language, const std::string& page, const std::string& what) {
    auto [it, fresh] = seen_.try_emplace({size, language, what}, page, 0);
    if (!fresh) ++it->second.second;
  }
  std::vector<std::string> lines(const std::string& make) const {
    std::vector<std::string> out;
    for (const auto& [key, where] : seen_) {
      const auto& [size, language, what] = key;
      const auto& [page, more] = where;
      std::string line = make + ", " + size + ", " + kLanguages[language] + ", " + page;
      if (more > 0) line += fmt::format(" (and {} more pages)", more);
      out.push_back(line + ": " + what);
    }
    return out;
  }

 private:
  std::map<std::tuple<std::string, int, std::string>, std::pair<std::string, int>> seen_;
};

std::string clientSize(HWND window) {
  RECT client{};
  GetClientRect(window, &client);
  return fmt::format("client {}x{}", client.right, client.bottom);
}

// The battery view the page shows now, as a walk names it.
std::string batteryViewName() {
  if (isNonTeslaBatteryProfile()) return fmt::format("battery, {} tiles", layoutTileCount(batteryCellCount, true));
  if (batteryView == 1) return "battery, S/X view";
  return fmt::format("battery, 3/Y view, {} tiles", layoutTileCount(batteryCellCount, false));
}

// The tiles and captions of the battery view shown that are out of sight:
// hidden, or laid out with no size (one outside the window or under another
// control is named by the look at the whole window).
std::vector<std::string> batteryPartsOutOfSight() {
  if (currentPage != kPageBattery) return {};
  const bool nonTesla = isNonTeslaBatteryProfile();
  const bool sx = !nonTesla && batteryView == 1;
  std::vector<std::pair<platform::Handle, std::string>> parts;
  const int tiles = sx ? 96 : layoutTileCount(batteryCellCount, nonTesla);
  for (int t = 0; t < tiles; ++t) parts.emplace_back(cellLabels[t], fmt::format("tile {}", t + 1));
  for (std::size_t i = 0; sx && i < kSXModules; ++i) {
    parts.emplace_back(sxModuleLabels[i], fmt::format("module {} caption", i + 1));
    parts.emplace_back(sxModuleValueLabels[i], fmt::format("module {} group count", i + 1));
  }
  for (std::size_t i = 0; !sx && !nonTesla && i < sectionTitleLabels.size(); ++i) {
    parts.emplace_back(sectionTitleLabels[i], fmt::format("section {} caption", i + 1));
    parts.emplace_back(sectionCountLabels[i], fmt::format("section {} group count", i + 1));
  }
  std::vector<std::string> out;
  for (const auto& [handle, name] : parts) {
    const HWND w = reinterpret_cast<HWND>(handle);
    RECT r{};
    if (w) GetWindowRect(w, &r);
    if (!w || !IsWindowVisible(w)) {
      out.push_back(name + " is not shown");
    } else if (r.right <= r.left || r.bottom <= r.top) {
      out.push_back(name + " has no size");
    }
  }
  return out;
}

// The battery page of each command (the Tesla workspace's two views, or the
// one of a make) at every width from the least the window lets a person drag
// it to up to the width as made, at most 50 pixels apart, at the least height
// in every language and as made in Polish: each view once, however many
// commands show it.
void walkBatteryWidths(DesktopSession& s, const std::string& make, Findings& found, const std::vector<int>& commands) {
  RECT created{}, least{};
  s.onWindowThread([&] {
    GetWindowRect(s.window(), &created);
    SetWindowPos(s.window(), nullptr, 0, 0, 1, 1, SWP_NOMOVE | SWP_NOZORDER);
    GetWindowRect(s.window(), &least);
  });
  const int madeWidth = static_cast<int>(created.right - created.left);
  const int madeHeight = static_cast<int>(created.bottom - created.top);
  const int leastWidth = static_cast<int>(least.right - least.left);
  const int leastHeight = static_cast<int>(least.bottom - least.top);
  std::vector<int> widths = {leastWidth};
  for (int w = (leastWidth / 50 + 1) * 50; w < madeWidth; w += 50) widths.push_back(w);
  if (madeWidth > leastWidth) widths.push_back(madeWidth);
  std::vector<int> heights = {leastHeight};
  if (madeHeight > leastHeight) heights.push_back(madeHeight);
  const bool shots = std::getenv("TWK_WALK_SCREENSHOTS") != nullptr;
  for (int language = 0; language < 5; ++language) {
    chooseLanguage(s, language);
    std::vector<std::string> walked;
    for (int command : commands) {
      const HWND button = s.control(command);
      bool shown = false;
      s.onWindowThread([&] { shown = button && IsWindowVisible(button); });
      if (!shown) continue;
      press(s, command);
      std::string view;
      s.onWindowThread([&] { view = batteryViewName(); });
      if (std::find(walked.begin(), walked.end(), view) != walked.end()) continue;
      walked.push_back(view);
      for (int height : heights) {
        // A taller window only moves things down: its widths are looked at in Polish alone.
        if (height != leastHeight && language != 0) continue;
        for (int width : widths) {
          s.onWindowThread([&] { SetWindowPos(s.window(), nullptr, 0, 0, width, height, SWP_NOMOVE | SWP_NOZORDER); });
          s.waitForPostedMessages(10000);
          std::string size;
          std::vector<std::string> faults;
          s.onWindowThread([&] {
            size = clientSize(s.window());
            faults = faultsInSight(s.window());
            for (std::string& line : batteryPartsOutOfSight()) faults.push_back(std::move(line));
          });
          for (const std::string& what : faults) found.add(size, language, view, what);
          // walk_<make>_<view>_<client size>.png, in Polish.
          if (shots && language == 0) {
            std::string name;
            for (char c : "walk_" + make + "_" + view + "_" + size) {
              const bool gap = c == ' ' || c == ',' || c == '/';
              if (!gap) name += c;
              else if (name.back() != '_') name += '_';
            }
            shootWindow(s, name);
          }
        }
      }
    }
  }
  s.onWindowThread([&] { SetWindowPos(s.window(), nullptr, 0, 0, madeWidth, madeHeight, SWP_NOMOVE | SWP_NOZORDER); });
}

constexpr int kBatteryViewCommands[] = {kBatteryPage, 1003};

}  // namespace

std::vector<std::string> textsThatDoNotFit(DesktopSession& s, const std::string& make,
                                           const std::vector<WindowState>& states, const std::vector<int>& pages) {
  Findings findings;
  WalkMeasures measures;
  auto look = [&](const std::string& size, int language, const std::string& page, const WindowState* state = nullptr) {
    std::vector<std::string> found;
    s.onWindowThread([&] {
      if (state) state->enter();
      found = faultsInSight(s.window());
      if (state) state->leave();
    });
    for (const std::string& what : found) findings.add(size, language, page, what);
  };
  RECT created{};
  s.onWindowThread([&] { GetWindowRect(s.window(), &created); });
  // The window as the program made it on the test's screen, as narrow as it
  // makes it on a screen just wide enough (1050 pixels), and as small as a
  // person can drag it (the window system holds it at its least size).
  const int madeWidth = static_cast<int>(created.right - created.left);
  const int madeHeight = static_cast<int>(created.bottom - created.top);
  const std::pair<int, int> sizes[] = {{madeWidth, madeHeight}, {1050, madeHeight}, {1, 1}};
  // With TWK_WALK_SCREENSHOTS set, pictures of the pages a person checks by
  // eye after a change of the layout: screenshots\walk_<make>_<page>_<language>_<size>.png.
  const bool shots = std::getenv("TWK_WALK_SCREENSHOTS") != nullptr;
  auto shootPage = [&](int command, int language, const char* sizeName) {
    static constexpr std::pair<int, const char*> kShotPages[] = {{1001, "connection"}, {1002, "battery"},
                                                                {1003, "battery_sx"}, {1008, "can"}};
    static constexpr const char* kShotLanguages[] = {"pl", "en", nullptr, nullptr, "cs"};
    if (!kShotLanguages[language]) return;
    for (const auto& [page, name] : kShotPages) {
      if (page == command) shootWindow(s, fmt::format("walk_{}_{}_{}_{}", make, name, kShotLanguages[language], sizeName));
    }
  };
  for (const auto& [width, height] : sizes) {
    const char* sizeName = width == 1 ? "least" : width == 1050 ? "1050" : "made";
    std::string size;
    s.onWindowThread([&] {
      SetWindowPos(s.window(), nullptr, 0, 0, width, height, SWP_NOMOVE | SWP_NOZORDER);
      size = clientSize(s.window());
    });
    for (int language = 0; language < 5; ++language) {
      chooseLanguage(s, language);
      for (const Page& p : kPages) {
        if (!pages.empty() && std::find(pages.begin(), pages.end(), p.command) == pages.end()) continue;
        const HWND button = s.control(p.command);
        bool shown = false;
        s.onWindowThread([&] { shown = button && IsWindowVisible(button); });
        if (!shown) continue;  // not a page of this workspace
        press(s, p.command);
        look(size, language, p.name);
        if (shots) shootPage(p.command, language, sizeName);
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
    SetWindowPos(s.window(), nullptr, 0, 0, madeWidth, madeHeight, SWP_NOMOVE | SWP_NOZORDER);
  });
  std::vector<int> batteryPages;
  for (int command : kBatteryViewCommands) {
    if (pages.empty() || std::find(pages.begin(), pages.end(), command) != pages.end()) batteryPages.push_back(command);
  }
  walkBatteryWidths(s, make, findings, batteryPages);
  chooseLanguage(s, 0);
  press(s, kBatteryPage);
  return findings.lines(make);
}

std::vector<std::string> batteryPageThatDoesNotHold(DesktopSession& s, const std::string& make, int page) {
  Findings findings;
  WalkMeasures measures;
  walkBatteryWidths(s, make, findings, {page});
  chooseLanguage(s, 0);
  press(s, page);
  return findings.lines(make);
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
