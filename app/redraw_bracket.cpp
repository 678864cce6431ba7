#include "app/redraw_bracket.h"

#include "platform/win_messages.h"
#include "services/shell_window.h"

namespace twk {

using platform::ws;

RedrawBracket::RedrawBracket() {
  if (depth_ > 0) {
    nested_ = true;
    ++depth_;
    return;
  }
  const platform::Handle w = mainWindow.load();
  if (w && ws().isVisible(w)) {
    window_ = w;
    depth_ = 1;
    ws().sendMessage(window_, win::WM_SETREDRAW, 0, 0);
  }
}

RedrawBracket::~RedrawBracket() {
  if (nested_) {
    --depth_;
  } else if (window_) {
    depth_ = 0;
    ws().sendMessage(window_, win::WM_SETREDRAW, 1, 0);
    // The title a switch set while redrawing was off is in the frame, which an invalidated client leaves.
    ws().redrawWhole(window_);
  }
}

}  // namespace twk
