/*
 * Stands in for the system's windows: creating one adds a FakeWindow to a map, and later calls
 * change that entry or are recorded for the test to read. List view rows are the exception, being
 * one table shared by all list view handles. registerWindowClass stores the window procedure, and
 * createMainWindow, sendMessage and defWindowProc call it directly. Calls that index the map add
 * an entry for an unknown handle, while the rectangle and visibility queries leave the map alone.
 */
#include "testsupport/fake_window_system.h"

namespace twk::testing {

namespace {
// These are the Win32 message numbers, so code that sends the real ones reaches the cases below.
constexpr uint32_t kCB_ADDSTRING = 0x0143, kCB_GETCURSEL = 0x0147, kCB_RESETCONTENT = 0x014B, kCB_SETCURSEL = 0x014E;
constexpr uint32_t kLB_ADDSTRING = 0x0180, kLB_INSERTSTRING = 0x0181, kLB_DELETESTRING = 0x0182,
                   kLB_RESETCONTENT = 0x0184, kLB_GETCOUNT = 0x018B;
constexpr uint32_t kLVM_GETITEMCOUNT = 0x1004, kLVM_DELETEITEM = 0x1008, kLVM_DELETEALLITEMS = 0x1009;
constexpr uint32_t kWM_CLOSE = 0x0010, kWM_DESTROY = 0x0002, kWM_SETFONT = 0x0030, kWM_GETFONT = 0x0031,
                   kWM_SETREDRAW = 0x000B;
}  // namespace

Handle FakeWindowSystem::findById(int id) const {
  for (const auto& [h, w] : windows) {
    // With duplicate ids the first in map order wins; 0 means none was found.
    if (w.id == id) return h;
  }
  return 0;
}

Handle FakeWindowSystem::createWindow(uint32_t exStyle, std::string_view className, std::string_view text,
                                      uint32_t style, int x, int y, int width, int height, Handle parent, int id) {
  const Handle h = next_++;
  FakeWindow w;
  w.className = className;
  w.text = text;
  w.style = style;
  w.exStyle = exStyle;
  w.id = id;
  w.parent = parent;
  w.x = x, w.y = y, w.width = width, w.height = height;
  // 0x10000000 is WS_VISIBLE; without it the window starts hidden.
  w.visible = (style & 0x10000000) != 0;
  windows[h] = w;
  return h;
}

void FakeWindowSystem::setWindowText(Handle window, std::string_view text) {
  ++textWrites;
  windows[window].text = text;
}

int FakeWindowSystem::windowTextLength(Handle window) {
  ++textLengthCalls;
  // Counts the bytes of the stored text, so a non-ASCII character can count more than once.
  return static_cast<int>(windows[window].text.size());
}

std::string FakeWindowSystem::windowText(Handle window, int) {
  ++textCalls;
  return windows[window].text;
}

LResult FakeWindowSystem::sendMessage(Handle window, uint32_t message, WParam wParam, LParam lParam) {
  // Recorded before it is handled, so messages the window procedure sends in turn come later in
  // the list.
  sent.push_back({window, message, wParam, lParam, {}});
  FakeWindow& w = windows[window];
  switch (message) {
    case kCB_GETCURSEL: return w.selection;
    // The cast brings a wParam of -1 back as -1, which Windows uses for no selection.
    case kCB_SETCURSEL: w.selection = static_cast<int>(wParam); return w.selection;
    case kCB_RESETCONTENT:
    case kLB_RESETCONTENT: w.items.clear(); return 0;
    case kLB_GETCOUNT: return static_cast<LResult>(w.items.size());
    case kWM_SETFONT: w.font = wParam; return 0;
    case kWM_GETFONT: return static_cast<LResult>(w.font);
    case kWM_SETREDRAW:
      // As Windows does: redrawing off clears the window's WS_VISIBLE, and
      // back on sets it, so a window reads hidden while it is not redrawn.
      w.visible = wParam != 0;
      return 0;
    case kLVM_GETITEMCOUNT: return static_cast<LResult>(listViewRows.size());
    case kLVM_DELETEITEM:
      // An index of -1 arrives as a huge unsigned number, so this one test covers both ends.
      if (wParam < listViewRows.size()) listViewRows.erase(listViewRows.begin() + static_cast<std::ptrdiff_t>(wParam));
      return 1;
    case kLVM_DELETEALLITEMS: listViewRows.clear(); return 1;
    case kLB_DELETESTRING:
      if (wParam < w.items.size()) w.items.erase(w.items.begin() + static_cast<std::ptrdiff_t>(wParam));
      return static_cast<LResult>(w.items.size());
    default:
      // Only a window from createMainWindow has the class "#main", so messages for other windows
      // never reach the procedure.
      if (registeredProc && window && windows[window].className == "#main") {
        return registeredProc(window, message, wParam, lParam);
      }
      return 0;
  }
}

LResult FakeWindowSystem::sendTextMessage(Handle window, uint32_t message, WParam wParam, std::string_view text) {
  // The text is copied because the view may not outlive the call.
  sent.push_back({window, message, wParam, 0, std::string(text)});
  FakeWindow& w = windows[window];
  switch (message) {
    case kCB_ADDSTRING:
    // Answers the new item's index: the third string added gives 2.
    case kLB_ADDSTRING: w.items.emplace_back(text); return static_cast<LResult>(w.items.size() - 1);
    case kLB_INSERTSTRING: {
      // A position past the end appends, and so does -1 once compared as unsigned: with three
      // items, both 9 and -1 insert at 3.
      const std::size_t at = wParam > w.items.size() ? w.items.size() : wParam;
      w.items.insert(w.items.begin() + static_cast<std::ptrdiff_t>(at), std::string(text));
      return static_cast<LResult>(at);
    }
    default: return 0;
  }
}

bool FakeWindowSystem::enableWindow(Handle window, bool enable) {
  FakeWindow& w = windows[window];
  const bool wasDisabled = !w.enabled;
  w.enabled = enable;
  // Tells whether the window was disabled before the call, as EnableWindow does.
  return wasDisabled;
}

bool FakeWindowSystem::postMessage(Handle window, uint32_t message, WParam wParam, LParam lParam) {
  // Posted messages are only recorded, not delivered. One for a null window is recorded too,
  // though the answer is false.
  posted.push_back({window, message, wParam, lParam, {}});
  return window != 0;
}

void FakeWindowSystem::moveWindow(Handle window, int x, int y, int width, int height, bool) {
  ++moves;
  ++movesOf[window];
  FakeWindow& w = windows[window];
  w.x = x, w.y = y, w.width = width, w.height = height;
  // A window listed in keptHeights takes the new position and width but not the height: asked for
  // 200 with 21 kept, it stays 21.
  if (const auto kept = keptHeights.find(window); kept != keptHeights.end()) w.height = kept->second;
}

bool FakeWindowSystem::clientRect(Handle window, platform::Rect& out) {
  const auto it = windows.find(window);
  if (it == windows.end()) return false;
  // There are no borders or title bar here, so the client area is as large as the window.
  out = {0, 0, it->second.width, it->second.height};
  return true;
}

bool FakeWindowSystem::windowRect(Handle window, platform::Rect& out) {
  const auto it = windows.find(window);
  if (it == windows.end()) return false;
  const FakeWindow& w = it->second;
  // Right and bottom are edges, not sizes: a 100 by 50 window at (10, 20) gives 10, 20, 110, 70.
  out = {w.x, w.y, w.x + w.width, w.y + w.height};
  return true;
}

bool FakeWindowSystem::isVisible(Handle window) {
  const auto it = windows.find(window);
  // Looks only at the window's own flag; a hidden parent makes no difference.
  return it != windows.end() && it->second.visible;
}

bool FakeWindowSystem::visibleFlag(Handle window) { return isVisible(window); }

// Command 0 is SW_HIDE; any other command shows the window.
void FakeWindowSystem::showWindow(Handle window, int command) { windows[window].visible = command != 0; }

void FakeWindowSystem::listViewColumn(Handle list, int index, int width, std::string_view title, bool insert) {
  columns.push_back({list, index, width, std::string(title), insert});
}

void FakeWindowSystem::listViewInsertItem(Handle, int index, std::string_view text) {
  ++listViewTextWrites;
  const std::size_t at = index < 0 ? 0 : static_cast<std::size_t>(index);
  // A gap is filled with empty rows: inserting at 3 into a table of one row first grows it to
  // three.
  if (at > listViewRows.size()) listViewRows.resize(at);
  listViewRows.insert(listViewRows.begin() + static_cast<std::ptrdiff_t>(at), std::vector<std::string>{std::string(text)});
}

void FakeWindowSystem::listViewSetItemText(Handle, int index, int subItem, std::string_view text) {
  if (index < 0 || static_cast<std::size_t>(index) >= listViewRows.size()) return;
  ++listViewTextWrites;
  auto& row = listViewRows[static_cast<std::size_t>(index)];
  // The row grows to reach the cell: setting sub-item 3 in a row of one text leaves 1 and 2 empty.
  if (row.size() <= static_cast<std::size_t>(subItem)) row.resize(static_cast<std::size_t>(subItem) + 1);
  row[static_cast<std::size_t>(subItem)] = text;
}

std::string FakeWindowSystem::listViewItemText(Handle, int index, int subItem) {
  if (index < 0 || static_cast<std::size_t>(index) >= listViewRows.size() || subItem < 0) return {};
  const auto& row = listViewRows[static_cast<std::size_t>(index)];
  return static_cast<std::size_t>(subItem) < row.size() ? row[static_cast<std::size_t>(subItem)] : std::string();
}

int FakeWindowSystem::messageBox(Handle owner, std::string_view text, std::string_view title, uint32_t flags) {
  // Nothing blocks: the box is recorded and the answer set beforehand comes back at once.
  messageBoxes.push_back({owner, std::string(title), std::string(text), flags});
  return messageBoxAnswer;
}

bool FakeWindowSystem::workArea(platform::Rect& out) {
  if (!haveWorkArea) return false;
  out = workAreaRect;
  return true;
}

Error FakeWindowSystem::registerWindowClass(std::string_view, platform::WindowProc proc) {
  // A scripted error leaves the procedure unset, so a main window created afterwards gets no
  // WM_CREATE.
  if (!registerError.empty()) return Error(registerError);
  registeredProc = proc;
  return {};
}

Result<Handle> FakeWindowSystem::createMainWindow(std::string_view, std::string_view title, uint32_t style, int x,
                                                  int y, int width, int height) {
  const Handle h = createWindow(0, "#main", title, style, x, y, width, height, 0, 0);
  // The window is already in the map, so the procedure can use its handle while handling
  // WM_CREATE.
  if (registeredProc) registeredProc(h, 0x0001 /*WM_CREATE*/, 0, 0);
  return {h, {}};
}

LResult FakeWindowSystem::defWindowProc(Handle window, uint32_t message, WParam wParam, LParam lParam) {
  defProcCalls.push_back({window, message, wParam, lParam, {}});
  // Like the real default handling, closing leads to WM_DESTROY. It goes straight to the
  // procedure, so it is not in sent, and the window's entry stays in the map.
  if (message == kWM_CLOSE && registeredProc) registeredProc(window, kWM_DESTROY, 0, 0);
  return 0;
}

bool FakeWindowSystem::setTimer(Handle, WParam id, uint32_t milliseconds) {
  // Keyed by id alone, so setting an id again replaces its interval. Nothing here fires a timer.
  timers[id] = milliseconds;
  return true;
}

void FakeWindowSystem::killTimer(Handle, WParam id) {
  timers.erase(id);
  // Recorded even when no timer with that id was running.
  killedTimers.push_back(id);
}

}  // namespace twk::testing
