#include "app/battery_texts.h"

#include <limits>

#include "app/battery_controls.h"
#include "app/layout_geometry.h"
#include "app/theme.h"
#include "app/ui_ops.h"

namespace twk {

void showPlatformBadge(std::string_view text) {
  setFittedText(batteryPlatformBadge, text, kPlatformBadgeWidth, {headingFont, boldFont, bodyFont});
  invalidateControl(batteryPlatformBadge);
}

void showSmallCardCaptions(std::string_view lowest, std::string_view highest, std::string_view spread) {
  const std::string_view texts[3] = {lowest, highest, spread};
  for (std::size_t i = 0; i < 3; ++i) {
    const Handle caption = statCardTitles[4 + i];
    // The small cards share a third of the column each: the caption's own box is the limit.
    platform::Rect r;
    int width = std::numeric_limits<int>::max();
    if (caption && platform::windowSystem().clientRect(caption, r)) width = r.right - r.left;
    // A new text or font repaints the caption itself.
    setFittedText(caption, texts[i], width, {bodyFont, smallFont});
  }
}

}  // namespace twk
