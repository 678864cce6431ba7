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

 private:
  platform::Handle window_ = 0;
  bool nested_ = false;
  static inline int depth_ = 0;
};

}  // namespace twk
