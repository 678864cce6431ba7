#pragma once
#include <optional>

#include "platform/window_system.h"

namespace twk {

struct WindowBounds {
  int x = 0, y = 0, width = 0, height = 0;
  friend bool operator==(const WindowBounds&, const WindowBounds&) = default;
};

// The first window rectangle for a work area (none when it could not be read):
// centred, 16 pixels smaller each way but at most 1540 by 900, and the whole
// work area in a dimension that would come out under 1050 wide or 610 high.
WindowBounds windowBoundsForWorkArea(const std::optional<platform::Rect>& workArea);

// The same for the work area the window system reports now.
WindowBounds initialWindowBounds();

// The least size of the main window, its frame and title bar included: the
// least client area (kMinClientWidth by kMinClientHeight) in the frame the
// window system draws around it. x and y are 0.
WindowBounds leastWindowSize();

}  // namespace twk
