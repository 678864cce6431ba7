/*
 * Works out the main window's opening rectangle from the work area, and the smallest size its
 * frame allows.
 */
#include "app/window_bounds.h"

#include <algorithm>

#include "app/layout_geometry.h"
#include "platform/win_messages.h"

namespace twk {

WindowBounds windowBoundsForWorkArea(const std::optional<platform::Rect>& area) {
  if (!area) return {40, 30, 1280, 700};
  const int w = area->right - area->left;
  const int h = area->bottom - area->top;
  int width = std::min(w - 16, 1540);
  int height = std::min(h - 16, 900);
  // Each dimension is judged alone: a work area 1065 wide leaves 1049, under 1050, so all 1065 are
  // used, while the height may still keep its margin.
  if (width < 1050) width = w;
  if (height < 610) height = h;
  return {area->left + (w - width) / 2, area->top + (h - height) / 2, width, height};
}

WindowBounds initialWindowBounds() {
  platform::Rect r;
  if (!platform::windowSystem().workArea(r)) return windowBoundsForWorkArea(std::nullopt);
  return windowBoundsForWorkArea(r);
}

WindowBounds leastWindowSize() {
  const platform::Rect r =
      platform::windowSystem().windowRectForClient(win::MAIN_WINDOW_STYLE, 0, kMinClientWidth, kMinClientHeight);
  // The frame reaches left of and above the client area, so the size is a difference, not right
  // and bottom alone.
  return {0, 0, r.right - r.left, r.bottom - r.top};
}

}  // namespace twk
