#pragma once
// Keeps the main window from repainting while groups of controls change, then
// repaints it whole. Nested brackets open and close with the outermost one.
// A window not shown yet (still being built) is left alone: turning its
// redrawing back on would show it half made. Window thread only.
#include "platform/window_system.h"

namespace twk {

class RedrawBracket {
 public:
  RedrawBracket();
  ~RedrawBracket();
  RedrawBracket(const RedrawBracket&) = delete;
  RedrawBracket& operator=(const RedrawBracket&) = delete;

  // While a bracket is open, a layout asked for is laid out once, as the
  // outermost bracket closes: a switch that changes the profile, the page and
  // the group count in turn would otherwise move every control each time.
  // True when the layout of the window was left for the close.
  static bool holdLayout(platform::Handle window);

  // True while a bracket keeps the window from repainting. Such a window is
  // shown, though Windows reports it hidden until its redrawing is back on.
  static bool holdsRedraw(platform::Handle window);

 private:
  platform::Handle window_ = 0;
  bool nested_ = false;
  static inline int depth_ = 0;
  static inline bool layingOut_ = false;
  static inline platform::Handle layoutDue_ = 0;
  static inline platform::Handle held_ = 0;
};

}  // namespace twk
