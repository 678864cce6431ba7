/*
 * Holds the one process-wide pointer to the window system in use and the do-nothing object that
 * stands in for it. windowSystem() reads the pointer on every call and falls back to that object
 * on null, so callers get a usable reference before anything is installed and again after nullptr
 * is. The fallback reports plain failure or emptiness, and gives a reason only where a window
 * class or main window is asked for.
 */
#include "platform/window_system.h"

#include <atomic>

namespace twk::platform {
namespace {

// What the windowless roles see: every call is accepted and does nothing.
class NullWindowSystem final : public WindowSystem {
 public:
  Handle createWindow(uint32_t, std::string_view, std::string_view, uint32_t, int, int, int, int, Handle, int) override {
    return 0;
  }
  void setWindowText(Handle, std::string_view) override {}
  int windowTextLength(Handle) override { return 0; }
  std::string windowText(Handle, int) override { return {}; }
  LResult sendMessage(Handle, uint32_t, WParam, LParam) override { return 0; }
  LResult sendTextMessage(Handle, uint32_t, WParam, std::string_view) override { return 0; }
  bool postMessage(Handle, uint32_t, WParam, LParam) override { return false; }
  void moveWindow(Handle, int, int, int, int, bool) override {}
  // Leaves the Rect as the caller passed it, so the false result has to be checked before the Rect
  // is used.
  bool clientRect(Handle, Rect&) override { return false; }
  bool windowRect(Handle, Rect&) override { return false; }
  void invalidate(Handle, bool) override {}
  void invalidateWithFrame(Handle) override {}
  void showWindow(Handle, int) override {}
  bool isVisible(Handle) override { return false; }
  bool visibleFlag(Handle) override { return false; }
  void updateWindow(Handle) override {}
  bool enableWindow(Handle, bool) override { return false; }
  void listViewColumn(Handle, int, int, std::string_view, bool) override {}
  void listViewInsertItem(Handle, int, std::string_view) override {}
  void listViewSetItemText(Handle, int, int, std::string_view) override {}
  std::string listViewItemText(Handle, int, int) override { return {}; }
  Handle stockObject(int) override { return 0; }
  void deleteObject(Handle) override {}
  void fillClientRect(Handle, Handle, Handle) override {}
  int textWidth(Handle, std::string_view) override { return 0; }
  int textHeight(Handle, std::string_view, int) override { return 0; }
  int messageBox(Handle, std::string_view, std::string_view, uint32_t) override { return 0; }
  void shellOpen(std::string_view) override {}
  bool workArea(Rect&) override { return false; }
  // Unlike the silent calls, this and createMainWindow return an Error, so start-up code learns
  // that no window can exist.
  Error registerWindowClass(std::string_view, WindowProc) override { return Error("no window system"); }
  Result<Handle> createMainWindow(std::string_view, std::string_view, uint32_t, int, int, int, int) override {
    return {0, Error("no window system")};
  }
  LResult defWindowProc(Handle, uint32_t, WParam, LParam) override { return 0; }
  bool setTimer(Handle, WParam, uint32_t) override { return false; }
  void killTimer(Handle, WParam) override {}
  void postQuitMessage(int) override {}
  // Returns at once, so whatever follows the loop in the caller runs straight away.
  void runMessageLoop() override {}
  void initCommonControls(uint32_t) override {}
  void setProcessDPIAware() override {}
  // Adds no frame: an 800 by 600 client area gives {0, 0, 800, 600}.
  Rect windowRectForClient(uint32_t, uint32_t, int width, int height) override { return {0, 0, width, height}; }
  void setMinimumWindowSize(LParam, int, int) override {}
};

// Has no fields, so threads can share it without a lock.
NullWindowSystem nullWindowSystem;
std::atomic<WindowSystem*> installedWindowSystem{nullptr};

}  // namespace

WindowSystem& windowSystem() {
  // Pairs with the release store in installWindowSystem: a thread that sees the new pointer also
  // sees the object as it was set up before installing.
  WindowSystem* ws = installedWindowSystem.load(std::memory_order_acquire);
  return ws ? *ws : nullWindowSystem;
}

void installWindowSystem(WindowSystem* ws) { installedWindowSystem.store(ws, std::memory_order_release); }

}  // namespace twk::platform
