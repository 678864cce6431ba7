#include "app/battery_texts.h"

#include <limits>
#include <string>

#include "app/battery_controls.h"
#include "app/layout.h"
#include "app/theme.h"
#include "app/ui_ops.h"

namespace twk {
namespace {

int clientWidth(Handle control) {
  platform::Rect r;
  if (control && platform::windowSystem().clientRect(control, r)) return r.right - r.left;
  return std::numeric_limits<int>::max();
}

// One line (it is centred both ways): a long make's line takes a smaller font in a narrow window.
void fitOverlay(std::string_view text) {
  setFittedText(batteryOverlayText, text, clientWidth(batteryOverlayText), {headingFont, bodyFont, smallFont});
}

// The small cards share a third of the column each: the caption's own box is the limit.
void fitSmallCardCaption(Handle caption, std::string_view text) {
  setFittedText(caption, text, clientWidth(caption), {bodyFont, smallFont});
}

}  // namespace

// The brand pages show these on every tick: only a new text is repainted.
void showPlatformBadge(std::string_view text) {
  const bool changed = setText(batteryPlatformBadge, text);
  placeBatteryHeader();
  if (changed) invalidateControl(batteryPlatformBadge);
}

void showBatteryTitle(std::string_view text) {
  const bool changed = setText(batteryTitle, text);
  placeBatteryHeader();
  if (changed) invalidateControl(batteryTitle);
}

void showOverlayText(std::string_view text) {
  fitOverlay(text);
  invalidateControl(batteryOverlayText);
}

void showSmallCardCaptions(std::string_view lowest, std::string_view highest, std::string_view spread) {
  const std::string_view texts[3] = {lowest, highest, spread};
  for (std::size_t i = 0; i < 3; ++i) {
    // A new text or font repaints the caption itself.
    fitSmallCardCaption(statCardTitles[4 + i], texts[i]);
  }
}

void showBMSStatusLine(std::size_t index, std::string_view text) {
  if (index >= bmsStatusLines.size()) return;
  setTextInBox(bmsStatusLines[index], text, {bodyFont, smallFont});
}

void refitBatteryTexts() {
  fitOverlay(getText(batteryOverlayText));
  for (std::size_t i = 4; i < 7; ++i) fitSmallCardCaption(statCardTitles[i], getText(statCardTitles[i]));
  for (std::size_t i = 0; i < bmsStatusLines.size(); ++i) showBMSStatusLine(i, getText(bmsStatusLines[i]));
}

}  // namespace twk
