#pragma once
// The window-system calls the program makes, one method per call, so that the
// program's logic stays portable: the Windows build installs the real calls,
// tests install a recorder, and with nothing installed every call does nothing
// (the windowless online roles).
#include <cstdint>
#include <memory>
#include <string>
#include <string_view>

#include "common/error.h"

namespace twk::platform {

using Handle = std::uintptr_t;  // window, font, brush, device context, ...; 0 = none
using WParam = std::uintptr_t;
using LParam = std::intptr_t;
using LResult = std::intptr_t;

struct Rect {
  int32_t left = 0, top = 0, right = 0, bottom = 0;
  bool operator==(const Rect&) const = default;
};

using WindowProc = LResult (*)(Handle window, uint32_t message, WParam wParam, LParam lParam);

class WindowSystem {
 public:
  virtual ~WindowSystem() = default;

  // Controls and windows.
  virtual Handle createWindow(uint32_t exStyle, std::string_view className, std::string_view text, uint32_t style,
                              int x, int y, int width, int height, Handle parent, int id) = 0;
  virtual void setWindowText(Handle window, std::string_view text) = 0;
  virtual int windowTextLength(Handle window) = 0;
  virtual std::string windowText(Handle window, int length) = 0;
  virtual LResult sendMessage(Handle window, uint32_t message, WParam wParam, LParam lParam) = 0;
  // A message whose lParam is a zero-terminated UTF-16 text (CB_ADDSTRING, LB_INSERTSTRING, ...).
  virtual LResult sendTextMessage(Handle window, uint32_t message, WParam wParam, std::string_view text) = 0;
  virtual bool postMessage(Handle window, uint32_t message, WParam wParam, LParam lParam) = 0;
  virtual void moveWindow(Handle window, int x, int y, int width, int height, bool repaint) = 0;
  // The size of the window's client area (left and top are 0); false when it cannot be read.
  virtual bool clientRect(Handle window, Rect& out) = 0;
  // The window's place in its parent's client area; false when it cannot be read.
  virtual bool windowRect(Handle window, Rect& out) = 0;
  virtual void invalidate(Handle window, bool erase) = 0;
  // invalidate(window, true), and the window's frame (its title bar) with it.
  virtual void invalidateWithFrame(Handle window) = 0;
  virtual void showWindow(Handle window, int command) = 0;
  virtual bool isVisible(Handle window) = 0;
  // Whether the window's own visible flag is set, whatever its parent's: while
  // the main window's redrawing is paused, isVisible is false for every control.
  virtual bool visibleFlag(Handle window) = 0;
  virtual void updateWindow(Handle window) = 0;
  virtual bool enableWindow(Handle window, bool enable) = 0;

  // Report-mode list view (the VITALS list).
  virtual void listViewColumn(Handle list, int index, int width, std::string_view title, bool insert) = 0;
  virtual void listViewInsertItem(Handle list, int index, std::string_view text) = 0;
  virtual void listViewSetItemText(Handle list, int index, int subItem, std::string_view text) = 0;
  // The text of one cell ("" for a cell or row that is not there).
  virtual std::string listViewItemText(Handle list, int index, int subItem) = 0;

  // GDI objects and painting.
  virtual Handle stockObject(int which) = 0;
  virtual void deleteObject(Handle object) = 0;
  virtual void fillClientRect(Handle window, Handle deviceContext, Handle brush) = 0;
  // The width in pixels of one line of text in the font; 0 when it cannot be
  // measured. Window thread only.
  virtual int textWidth(Handle font, std::string_view text) = 0;
  // The height in pixels of the text in the font broken into lines at most
  // width wide, as a plain static breaks it; 0 when it cannot be measured.
  virtual int textHeight(Handle font, std::string_view text, int width) = 0;

  // Message boxes (owned by owner) and the shell. messageBox returns the button id.
  virtual int messageBox(Handle owner, std::string_view text, std::string_view title, uint32_t flags) = 0;
  virtual void shellOpen(std::string_view path) = 0;

  // The main window's plumbing.
  virtual bool workArea(Rect& out) = 0;
  virtual Error registerWindowClass(std::string_view className, WindowProc proc) = 0;
  virtual Result<Handle> createMainWindow(std::string_view className, std::string_view title, uint32_t style, int x,
                                          int y, int width, int height) = 0;
  virtual LResult defWindowProc(Handle window, uint32_t message, WParam wParam, LParam lParam) = 0;
  virtual bool setTimer(Handle window, WParam id, uint32_t milliseconds) = 0;
  virtual void killTimer(Handle window, WParam id) = 0;
  virtual void postQuitMessage(int code) = 0;
  // Runs the message loop until the quit message (or a GetMessageW failure).
  virtual void runMessageLoop() = 0;
  virtual void initCommonControls(uint32_t classes) = 0;
  virtual void setProcessDPIAware() = 0;
  // The outer size of a top-level window of the styles (no menu) whose client
  // area is width by height: its frame and title bar added, as the system
  // draws them (AdjustWindowRectEx). Rect{0, 0, width, height} when it cannot be told.
  virtual Rect windowRectForClient(uint32_t style, uint32_t exStyle, int width, int height) = 0;
  // Answers WM_GETMINMAXINFO (its lParam): the window, frame included, may
  // not be made smaller than width by height.
  virtual void setMinimumWindowSize(LParam minMaxInfo, int width, int height) = 0;
};

// The installed window system (a do-nothing one until something is installed).
WindowSystem& windowSystem();
// Short for windowSystem(), for code that calls it on every line.
inline WindowSystem& ws() { return windowSystem(); }
// Installs ws (not owned; it must outlive its use). nullptr restores the do-nothing one.
void installWindowSystem(WindowSystem* ws);

}  // namespace twk::platform
