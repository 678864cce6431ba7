// The real window-system calls; each method is one call (or the few that one
// operation needs), with UTF-8 converted at this boundary.
#include <windows.h>
// after windows.h
#include <commctrl.h>
#include <shellapi.h>

#include <cstdio>
#include <cstdlib>

#include "platform/dialog_hook.h"
#include "platform/win32/system_library.h"
#include "platform/win32/wide.h"
#include "platform/win32/win32_platform.h"
#include "platform/window_system.h"

namespace twk::platform {
namespace {

HWND hwnd(Handle h) { return reinterpret_cast<HWND>(h); }
Handle handle(const void* p) { return reinterpret_cast<Handle>(p); }

// Shared by all windows of registered classes: registering a second class would redirect the first
// one's windows too.
WindowProc mainWindowProc = nullptr;

#ifdef TWK_TEST_HOOKS
// The window walk's trace (the x86_64 test build only): with
// TWK_TEST_WINDOW_TRACE naming a file, each message the loop took 3 ms or more
// to dispatch is written to it as "<start> <took> <message> <class> <control
// id>", in milliseconds of the performance counter, which the walk reads too.
class DispatchTrace {
 public:
  DispatchTrace() {
    // Opened for appending, so several runs can share one file.
    if (const wchar_t* file = _wgetenv(L"TWK_TEST_WINDOW_TRACE"); file && *file) out_ = _wfopen(file, L"ab");
    LARGE_INTEGER f;
    QueryPerformanceFrequency(&f);
    // With 10,000,000 ticks a second this is 10,000, and 50,000 ticks are 5 ms.
    perMs_ = static_cast<double>(f.QuadPart) / 1000.0;
  }
  ~DispatchTrace() {
    if (out_) std::fclose(out_);
  }
  void dispatch(const MSG& msg) {
    if (!out_) {
      DispatchMessageW(&msg);
      return;
    }
    // A handler that runs its own message loop, as a message box does, is timed as a whole.
    const double from = now();
    DispatchMessageW(&msg);
    const double took = now() - from;
    if (took < 3) return;
    // The handler may have destroyed the window; the name then stays empty and the line is still
    // written.
    char name[64] = {};
    GetClassNameA(msg.hwnd, name, sizeof name);
    std::fprintf(out_, "%.1f %.1f 0x%04X %s %d\n", from, took, msg.message, name, GetDlgCtrlID(msg.hwnd));
    // Written out at once, so the trace survives a process that is killed.
    std::fflush(out_);
  }

 private:
  double now() const {
    LARGE_INTEGER c;
    QueryPerformanceCounter(&c);
    return static_cast<double>(c.QuadPart) / perMs_;
  }
  FILE* out_ = nullptr;
  double perMs_ = 1;
};
#endif

// Bridges the Windows callback to the portable one; until a procedure is set, messages get the
// default handling.
LRESULT CALLBACK mainWindowThunk(HWND window, UINT message, WPARAM wParam, LPARAM lParam) {
  if (!mainWindowProc) return DefWindowProcW(window, message, wParam, lParam);
  return mainWindowProc(handle(window), message, wParam, lParam);
}

class Win32WindowSystem final : public WindowSystem {
 public:
  Handle createWindow(uint32_t exStyle, std::string_view className, std::string_view text, uint32_t style, int x,
                      int y, int width, int height, Handle parent, int id) override {
    // For a child window the menu argument carries the control id. The converted strings live
    // until the call returns, which is long enough because Windows copies them.
    return handle(CreateWindowExW(exStyle, wide(className).c_str(), wide(text).c_str(), style, x, y, width, height,
                                  hwnd(parent), reinterpret_cast<HMENU>(static_cast<INT_PTR>(id)), nullptr, nullptr));
  }
  void setWindowText(Handle w, std::string_view text) override { SetWindowTextW(hwnd(w), wide(text).c_str()); }
  int windowTextLength(Handle w) override { return GetWindowTextLengthW(hwnd(w)); }
  // length counts UTF-16 units without the terminator, as windowTextLength does; a longer text is
  // cut to it.
  std::string windowText(Handle w, int length) override {
    std::wstring buffer(static_cast<std::size_t>(length) + 1, L'\0');
    const int n = GetWindowTextW(hwnd(w), buffer.data(), length + 1);
    buffer.resize(n > 0 ? static_cast<std::size_t>(n) : 0);
    return narrow(buffer.c_str());  // up to the first zero
  }
  LResult sendMessage(Handle w, uint32_t m, WParam wp, LParam lp) override { return SendMessageW(hwnd(w), m, wp, lp); }
  // The converted text lives only during this call. That works because sending waits for the
  // answer; a posted message would arrive after the text is gone.
  LResult sendTextMessage(Handle w, uint32_t m, WParam wp, std::string_view text) override {
    const std::wstring t = wide(text);
    return SendMessageW(hwnd(w), m, wp, reinterpret_cast<LPARAM>(t.c_str()));
  }
  bool postMessage(Handle w, uint32_t m, WParam wp, LParam lp) override { return PostMessageW(hwnd(w), m, wp, lp); }
  void moveWindow(Handle w, int x, int y, int width, int height, bool repaint) override {
    MoveWindow(hwnd(w), x, y, width, height, repaint);
  }
  bool clientRect(Handle w, Rect& out) override {
    RECT r;
    if (!GetClientRect(hwnd(w), &r)) return false;
    out = {r.left, r.top, r.right, r.bottom};
    return true;
  }
  bool windowRect(Handle w, Rect& out) override {
    RECT r;
    if (!GetWindowRect(hwnd(w), &r)) return false;
    // Turns screen coordinates into those of the parent's client area, the ones moveWindow takes
    // for a child. With the parent's client area at 100,200 a child at 110,220 gets 10,20; without
    // a parent they stay screen coordinates.
    MapWindowPoints(HWND_DESKTOP, GetParent(hwnd(w)), reinterpret_cast<POINT*>(&r), 2);
    out = {r.left, r.top, r.right, r.bottom};
    return true;
  }
  void invalidate(Handle w, bool erase) override { InvalidateRect(hwnd(w), nullptr, erase); }
  void invalidateWithFrame(Handle w) override {
    // Plain invalidation covers the client area only; this one repaints borders and scroll bars
    // too.
    RedrawWindow(hwnd(w), nullptr, nullptr, RDW_ERASE | RDW_FRAME | RDW_INVALIDATE);
  }
  void showWindow(Handle w, int command) override { ShowWindow(hwnd(w), command); }
  bool isVisible(Handle w) override { return IsWindowVisible(hwnd(w)) != FALSE; }
  // The window's own flag, whatever its parents do: a control on a hidden page still has it, while
  // isVisible says false.
  bool visibleFlag(Handle w) override { return (GetWindowLongW(hwnd(w), GWL_STYLE) & WS_VISIBLE) != 0; }
  void updateWindow(Handle w) override { UpdateWindow(hwnd(w)); }
  // Returns whether the window was disabled before, not whether the call worked.
  bool enableWindow(Handle w, bool enable) override { return EnableWindow(hwnd(w), enable); }

  void listViewColumn(Handle list, int index, int width, std::string_view title, bool insert) override {
    // Not const, because the structure takes a writable pointer.
    std::wstring t = wide(title);
    LVCOLUMNW c{};
    c.mask = LVCF_FMT | LVCF_WIDTH | LVCF_TEXT;
    c.fmt = LVCFMT_LEFT;
    c.cx = width;
    c.pszText = t.data();
    c.iSubItem = index;
    SendMessageW(hwnd(list), insert ? LVM_INSERTCOLUMNW : LVM_SETCOLUMNW, static_cast<WPARAM>(index),
                 reinterpret_cast<LPARAM>(&c));
  }
  // Fills the first column only; the others are set with listViewSetItemText once the row exists.
  void listViewInsertItem(Handle list, int index, std::string_view text) override {
    std::wstring t = wide(text);
    LVITEMW item{};
    item.mask = LVIF_TEXT;
    item.iItem = index;
    item.pszText = t.data();
    SendMessageW(hwnd(list), LVM_INSERTITEMW, 0, reinterpret_cast<LPARAM>(&item));
  }
  void listViewSetItemText(Handle list, int index, int subItem, std::string_view text) override {
    std::wstring t = wide(text);
    LVITEMW item{};
    item.iItem = index;
    item.iSubItem = subItem;
    item.pszText = t.data();
    // The row goes in the message's own argument; the structure supplies the column and the text.
    SendMessageW(hwnd(list), LVM_SETITEMTEXTW, static_cast<WPARAM>(index), reinterpret_cast<LPARAM>(&item));
  }
  std::string listViewItemText(Handle list, int index, int subItem) override {
    // The list copies at most the buffer's size; a longer text is asked for again.
    for (std::size_t size = 256;; size *= 4) {
      std::wstring buffer(size, L'\0');
      LVITEMW item{};
      item.iSubItem = subItem;
      item.pszText = buffer.data();
      item.cchTextMax = static_cast<int>(size);
      const LRESULT n = SendMessageW(hwnd(list), LVM_GETITEMTEXTW, static_cast<WPARAM>(index), reinterpret_cast<LPARAM>(&item));
      // With 256 units at most 255 are copied, so 254 or fewer is surely the whole text, while 255
      // may be cut and is asked for again with 1024. At 1,048,576 the loop stops and returns what
      // it has.
      if (n < static_cast<LRESULT>(size) - 1 || size >= (1u << 20)) return narrow(buffer.c_str());
    }
  }

  Handle stockObject(int which) override { return handle(GetStockObject(which)); }
  void deleteObject(Handle object) override { DeleteObject(reinterpret_cast<HGDIOBJ>(object)); }
  void fillClientRect(Handle w, Handle dc, Handle brush) override {
    RECT r;
    GetClientRect(hwnd(w), &r);
    FillRect(reinterpret_cast<HDC>(dc), &r, reinterpret_cast<HBRUSH>(brush));
  }

  int textWidth(Handle font, std::string_view text) override {
    // A memory context, kept: taking the screen's own for every measure cost
    // a round trip to the display, and the battery page measures its texts on
    // every redraw.
    static const HDC dc = CreateCompatibleDC(nullptr);
    // Created once and shared by all calls, so two threads must not measure at the same time.
    if (!dc) return 0;
    HGDIOBJ old = SelectObject(dc, reinterpret_cast<HGDIOBJ>(font));
    const std::wstring w = wide(text);
    SIZE size{};
    const BOOL ok = GetTextExtentPoint32W(dc, w.c_str(), static_cast<int>(w.size()), &size);
    // The caller's font must not stay selected, or it could not be deleted while this lasting
    // context holds it.
    SelectObject(dc, old);
    return ok ? static_cast<int>(size.cx) : 0;
  }
  int textHeight(Handle font, std::string_view text, int width) override {
    // An empty text or no width takes up no height.
    if (text.empty() || width < 1) return 0;
    HDC dc = GetDC(nullptr);
    if (!dc) return 0;
    HGDIOBJ old = SelectObject(dc, reinterpret_cast<HGDIOBJ>(font));
    const std::wstring w = wide(text);
    RECT r{0, 0, width, 0};
    // Measures without drawing: the width is kept and the bottom edge moves down, so three lines
    // of 16 pixels give 48. An ampersand counts as a character, not as an underline mark.
    const int height = DrawTextW(dc, w.c_str(), static_cast<int>(w.size()), &r,
                                 DT_CALCRECT | DT_WORDBREAK | DT_EXPANDTABS | DT_NOPREFIX);
    SelectObject(dc, old);
    ReleaseDC(nullptr, dc);
    return height > 0 ? static_cast<int>(r.bottom - r.top) : 0;
  }

  int messageBox(Handle owner, std::string_view text, std::string_view title, uint32_t flags) override {
    // A hook's answer replaces the dialog: no window opens and the caller cannot tell the
    // difference.
    if (auto answer = answerByHook({"message", std::string(title), std::string(text), flags})) return *answer;
    return MessageBoxW(hwnd(owner), wide(text).c_str(), wide(title).c_str(), flags);
  }
  void shellOpen(std::string_view path) override {
    // An answer from the hook means nothing is launched.
    if (answerByHook({"open", "", std::string(path), 0})) return;
    ShellExecuteW(nullptr, L"open", wide(path).c_str(), nullptr, nullptr, SW_RESTORE);
  }

  bool workArea(Rect& out) override {
    RECT r;
    // The primary screen without the taskbar.
    if (!SystemParametersInfoW(SPI_GETWORKAREA, 0, &r, 0)) return false;
    out = {r.left, r.top, r.right, r.bottom};
    return true;
  }
  Error registerWindowClass(std::string_view className, WindowProc proc) override {
    // Set before any window of the class exists, because the first messages arrive while it is
    // still being created.
    mainWindowProc = proc;
    const std::wstring name = wide(className);
    WNDCLASSEXW wc{};
    wc.cbSize = sizeof wc;
    wc.lpfnWndProc = mainWindowThunk;
    // The class belongs to the program's module, the same one createMainWindow names when it looks
    // the class up.
    wc.hInstance = GetModuleHandleW(nullptr);
    wc.hCursor = LoadCursorW(nullptr, IDC_ARROW);
    // A system colour is passed as its index plus one, so that index zero is not taken for no
    // brush.
    wc.hbrBackground = reinterpret_cast<HBRUSH>(COLOR_WINDOW + 1);
    wc.lpszClassName = name.c_str();
    if (!RegisterClassExW(&wc)) return Error(systemErrorText(GetLastError()));
    return {};
  }
  Result<Handle> createMainWindow(std::string_view className, std::string_view title, uint32_t style, int x, int y,
                                  int width, int height) override {
    HWND w = CreateWindowExW(0, wide(className).c_str(), wide(title).c_str(), style, x, y, width, height, nullptr,
                             nullptr, GetModuleHandleW(nullptr), nullptr);
    // The error is read right after the failed call, before another can replace it.
    if (!w) return {0, Error(systemErrorText(GetLastError()))};
    return {handle(w), {}};
  }
  LResult defWindowProc(Handle w, uint32_t m, WParam wp, LParam lp) override { return DefWindowProcW(hwnd(w), m, wp, lp); }
  // Without a callback the ticks arrive as WM_TIMER messages in the window procedure. Using an id
  // again restarts that timer with the new interval.
  bool setTimer(Handle w, WParam id, uint32_t ms) override { return SetTimer(hwnd(w), id, ms, nullptr) != 0; }
  void killTimer(Handle w, WParam id) override { KillTimer(hwnd(w), id); }
  void postQuitMessage(int code) override { PostQuitMessage(code); }
  void runMessageLoop() override {
    MSG msg;
#ifdef TWK_TEST_HOOKS
    DispatchTrace trace;
#endif
    // Zero is the quit message and a negative value an error; both end the loop. The code given to
    // postQuitMessage is not passed on.
    while (GetMessageW(&msg, nullptr, 0, 0) > 0) {
      // Makes character messages from key presses; without it edit fields would get no typed text.
      TranslateMessage(&msg);
#ifdef TWK_TEST_HOOKS
      trace.dispatch(msg);
#else
      DispatchMessageW(&msg);
#endif
    }
  }
  void initCommonControls(uint32_t classes) override {
    using InitFn = BOOL(WINAPI*)(const INITCOMMONCONTROLSEX*);
    // When the library or the procedure is missing, nothing is registered and no error is
    // reported.
    if (auto init = systemProc<InitFn>(L"comctl32.dll", "InitCommonControlsEx")) {
      INITCOMMONCONTROLSEX icc{sizeof icc, classes};
      init(&icc);
    }
  }
  void setProcessDPIAware() override { SetProcessDPIAware(); }
  // The result is relative to the client corner, so left and top are usually negative. With
  // borders of 8 and a caption of 31 in all, 400 by 300 gives -8, -31, 408, 308: the window is 416
  // by 339. The style must have no menu bar, as none is counted.
  Rect windowRectForClient(uint32_t style, uint32_t exStyle, int width, int height) override {
    RECT r{0, 0, width, height};
    // On failure the client size stands in for the window size.
    if (!AdjustWindowRectEx(&r, style, FALSE, exStyle)) return {0, 0, width, height};
    return {r.left, r.top, r.right, r.bottom};
  }
  // Meant for the WM_GETMINMAXINFO message, whose lParam points to the structure. The sizes are
  // those of the whole window, frame included, and apply to resizing by the user.
  void setMinimumWindowSize(LParam minMaxInfo, int width, int height) override {
    auto* info = reinterpret_cast<MINMAXINFO*>(minMaxInfo);
    if (!info) return;
    info->ptMinTrackSize.x = width;
    info->ptMinTrackSize.y = height;
  }
};

Win32WindowSystem win32WindowSystem;

}  // namespace

// Hands over a pointer to the static object above, which lives until the program ends.
void installWin32Platform() { installWindowSystem(&win32WindowSystem); }

}  // namespace twk::platform
