#include "services/shell_window.h"

#include "platform/win_messages.h"

namespace twk {

std::atomic<platform::Handle> mainWindow{0};

void runOnWindowThread(const std::function<void()>& fn) {
  const platform::Handle window = mainWindow.load();
  if (!window) {
    fn();
    return;
  }
  // A sent message runs on the window's thread, directly when that is the caller's.
  platform::windowSystem().sendMessage(window, win::WM_APP_RUN, 0,
                                       reinterpret_cast<platform::LParam>(&fn));
}

}  // namespace twk
