#include "app/redraw_bracket.h"

#include "app/layout.h"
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
    held_ = w;
    depth_ = 1;
    ws().sendMessage(window_, win::WM_SETREDRAW, 0, 0);
  }
}

RedrawBracket::~RedrawBracket() {
  if (nested_) {
    --depth_;
  } else if (window_) {
    // Laid out inside the bracket still, so that the moves repaint with the rest.
    layingOut_ = true;
    while (const platform::Handle w = layoutDue_) {
      layoutDue_ = 0;
      layoutControls(w);
    }
    layingOut_ = false;
    depth_ = 0;
    ws().sendMessage(window_, win::WM_SETREDRAW, 1, 0);
    held_ = 0;
    // The title a switch set while redrawing was off is in the frame, which an invalidated client leaves.
    ws().invalidateWithFrame(window_);
  }
}

bool RedrawBracket::holdsRedraw(platform::Handle window) { return window && window == held_; }

bool RedrawBracket::holdLayout(platform::Handle window) {
  if (depth_ == 0 || layingOut_ || !window) return false;
  layoutDue_ = window;
  return true;
}

}  // namespace twk
