#pragma once
// A window system for native tests: it remembers what the program asked of it
// (windows made, texts, messages sent and posted, timers, boxes) and answers
// from that memory. Install it with ScopedFakeWindowSystem.
#include <map>
#include <string>
#include <vector>

#include "platform/window_system.h"

namespace twk::testing {

using platform::Handle;
using platform::LParam;
using platform::LResult;
using platform::WParam;

struct FakeWindow {
  std::string className;
  std::string text;
  uint32_t style = 0, exStyle = 0;
  int id = 0;
  Handle parent = 0;
  int x = 0, y = 0, width = 0, height = 0;
  bool visible = true;
  bool enabled = true;
  std::vector<std::string> items;  // list box / combo box rows
  Handle font = 0;                 // WM_SETFONT's, answered to WM_GETFONT
  int selection = -1;              // CB_GETCURSEL answer
};

struct SentMessage {
  Handle window;
  uint32_t message;
  WParam wParam;
  LParam lParam;
  std::string text;  // for text messages
};

struct ListViewColumn {
  Handle list;
  int index, width;
  std::string title;
  bool insert;
};

struct MessageBoxCall {
  Handle owner;
  std::string title, text;
  uint32_t flags;
};

class FakeWindowSystem : public platform::WindowSystem {
 public:
  // What the fake was asked, in order.
  std::map<Handle, FakeWindow> windows;
  std::vector<SentMessage> sent, posted;
  std::vector<SentMessage> defProcCalls;
  std::vector<ListViewColumn> columns;
  std::vector<std::vector<std::string>> listViewRows;  // row index -> sub-item texts
  std::vector<MessageBoxCall> messageBoxes;
  std::vector<std::string> shellOpens;
  std::vector<Handle> deletedObjects;
  std::vector<std::pair<Handle, Handle>> fills;  // (device context, brush)
  std::map<WParam, uint32_t> timers;             // id -> period
  std::vector<WParam> killedTimers;
  int quitCode = -1;
  int textLengthCalls = 0, textCalls = 0;
  int textWrites = 0, moves = 0;  // window texts set, windows moved
  std::map<Handle, int> movesOf;  // window -> times moved
  // Windows whose height the window system keeps whatever is asked, as a
  // combo box keeps its closed height: window -> that height.
  std::map<Handle, int> keptHeights;
  std::vector<Handle> invalidated;
  std::vector<Handle> invalidatedWithFrame;

  // Answers.
  int messageBoxAnswer = 1;  // IDOK
  bool haveWorkArea = true;
  std::string registerError;  // non-empty: registering the window class fails with this text
  platform::Rect workAreaRect{0, 0, 1920, 1040};

  Handle findById(int id) const;

  Handle createWindow(uint32_t exStyle, std::string_view className, std::string_view text, uint32_t style, int x,
                      int y, int width, int height, Handle parent, int id) override;
  void setWindowText(Handle window, std::string_view text) override;
  int windowTextLength(Handle window) override;
  std::string windowText(Handle window, int length) override;
  LResult sendMessage(Handle window, uint32_t message, WParam wParam, LParam lParam) override;
  LResult sendTextMessage(Handle window, uint32_t message, WParam wParam, std::string_view text) override;
  bool postMessage(Handle window, uint32_t message, WParam wParam, LParam lParam) override;
  void moveWindow(Handle window, int x, int y, int width, int height, bool repaint) override;
  // The client area of a window is its own width and height.
  bool clientRect(Handle window, platform::Rect& out) override;
  bool windowRect(Handle window, platform::Rect& out) override;
  void invalidate(Handle window, bool) override { invalidated.push_back(window); }
  void invalidateWithFrame(Handle window) override {
    invalidated.push_back(window);
    invalidatedWithFrame.push_back(window);
  }
  void showWindow(Handle window, int command) override;
  bool isVisible(Handle window) override;
  bool visibleFlag(Handle window) override;
  void updateWindow(Handle) override {}
  bool enableWindow(Handle window, bool enable) override;
  void listViewColumn(Handle list, int index, int width, std::string_view title, bool insert) override;
  void listViewInsertItem(Handle list, int index, std::string_view text) override;
  void listViewSetItemText(Handle list, int index, int subItem, std::string_view text) override;
  std::string listViewItemText(Handle list, int index, int subItem) override;
  int listViewTextWrites = 0;  // inserted rows and rewritten cells
  Handle stockObject(int which) override { return 0x5000 + static_cast<Handle>(which); }
  void deleteObject(Handle object) override { deletedObjects.push_back(object); }
  void fillClientRect(Handle, Handle deviceContext, Handle brush) override { fills.emplace_back(deviceContext, brush); }
  // Every byte of a text is charWidth pixels wide, in every font (0: nothing is measured).
  int textWidth(Handle, std::string_view text) override { return charWidth * static_cast<int>(text.size()); }
  // As many lines of lineHeight as that width takes at the width given.
  int textHeight(Handle font, std::string_view text, int width) override {
    const int w = textWidth(0, text);
    const auto own = fontLineHeights.find(font);
    return w > 0 && width > 0 ? (w + width - 1) / width * (own != fontLineHeights.end() ? own->second : lineHeight) : 0;
  }
  int charWidth = 0;
  int lineHeight = 16;
  std::map<Handle, int> fontLineHeights;  // fonts whose lines are not lineHeight high
  int messageBox(Handle owner, std::string_view text, std::string_view title, uint32_t flags) override;
  void shellOpen(std::string_view path) override { shellOpens.emplace_back(path); }
  bool workArea(platform::Rect& out) override;
  Error registerWindowClass(std::string_view, platform::WindowProc proc) override;
  Result<Handle> createMainWindow(std::string_view className, std::string_view title, uint32_t style, int x, int y,
                                  int width, int height) override;
  LResult defWindowProc(Handle window, uint32_t message, WParam wParam, LParam lParam) override;
  bool setTimer(Handle, WParam id, uint32_t milliseconds) override;
  void killTimer(Handle, WParam id) override;
  void postQuitMessage(int code) override { quitCode = code; }
  void runMessageLoop() override {}
  void initCommonControls(uint32_t) override {}
  void setProcessDPIAware() override {}
  // The frame around a client area: frame.left pixels left of it, frame.top above, ...
  platform::Rect windowRectForClient(uint32_t, uint32_t, int width, int height) override {
    return {-frame.left, -frame.top, width + frame.right, height + frame.bottom};
  }
  void setMinimumWindowSize(LParam, int width, int height) override { minimumWindow = {width, height}; }
  platform::Rect frame{0, 0, 0, 0};
  std::pair<int, int> minimumWindow{0, 0};

  platform::WindowProc registeredProc = nullptr;

 private:
  Handle next_ = 0x100;
};

// Installs a fresh fake for the life of the object, then restores the do-nothing system.
class ScopedFakeWindowSystem {
 public:
  ScopedFakeWindowSystem() { platform::installWindowSystem(&fake); }
  ~ScopedFakeWindowSystem() { platform::installWindowSystem(nullptr); }
  FakeWindowSystem fake;
};

}  // namespace twk::testing
