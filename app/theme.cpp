/*
 * Holds the shared fonts and brushes, gives controls the light or dark visual style, and answers
 * which brush and colours a static is painted with. A theme switch stores and saves the number,
 * then styles the visible controls and notes the hidden ones in a set, from which styleBeforeShown
 * takes each as it appears. Painting a static takes another path: its handle is looked up in the
 * control lists, and the identity found, the lamp colour and the theme number decide the colours.
 * The brush number then indexes uiBrushes, so until initUIBrushes has run the answer is 0.
 */
#include "app/theme.h"

#include <unordered_set>

#include "app/control_handles.h"
#include "app/main_window.h"
#include "app/pack_picture.h"
#include "app/redraw_seams.h"
#include "app/static_colors.h"
#include "app/ui_ops.h"
#include "platform/win_messages.h"
#include "platform/painting.h"

namespace twk {

platform::Handle defaultGUIFont = 0;
platform::Handle titleFont = 0, headingFont = 0, boldFont = 0, valueFont = 0, bodyFont = 0, smallFont = 0;
std::array<platform::Handle, 14> uiBrushes{};

platform::Handle createUIFont(int height, int weight) {
  return platform::painting().createFont(height, weight, "Segoe UI");
}

// The handles are overwritten without being freed, so a second call has to come after
// deleteUIFonts, or the earlier six fonts are lost.
void initUIFonts() {
  titleFont = createUIFont(-25, 700);
  headingFont = createUIFont(-15, 600);
  boldFont = createUIFont(-14, 600);
  valueFont = createUIFont(-20, 700);
  bodyFont = createUIFont(-13, 400);
  smallFont = createUIFont(-9, 600);
}

void initUIBrushes() {
  for (std::size_t n = 1; n < uiBrushes.size(); ++n) {
    // Brush n takes colour n - 1, so brush 13 is kBrushColours[12]. Slot 0 is left at 0.
    uiBrushes[n] = platform::painting().createSolidBrush(kBrushColours[n - 1]);
  }
}

// A control does not own the font WM_SETFONT gave it, so controls still in use need another font
// before this runs. Setting each handle to 0 keeps a repeated call from deleting it twice.
void deleteUIFonts() {
  for (platform::Handle* f : {&titleFont, &headingFont, &boldFont, &valueFont, &bodyFont, &smallFont}) {
    if (*f) platform::windowSystem().deleteObject(*f);
    *f = 0;
  }
}

void deleteUIBrushes() {
  for (platform::Handle& b : uiBrushes) {
    if (b) platform::windowSystem().deleteObject(b);
    b = 0;
  }
}

namespace {

// A theme number other than 1 counts as light.
std::string_view themeStyle() { return uiTheme.load() == 1 ? "DarkMode_Explorer" : "Explorer"; }

// Giving a control its visual style costs the window system several round
// trips, and a theme switch would give one to every control of every page: the
// controls shown get it at once, each hidden one just before it is shown.
// (Styling a hidden control also damages what is drawn over its place, so it
// is not done while the control stays hidden.) Window thread only.
std::unordered_set<platform::Handle> unstyled;

void styleControl(platform::Handle control, std::string_view style) {
  if (!control) return;
  platform::painting().setVisualStyle(control, style);
  platform::windowSystem().invalidate(control, true);
}

void styleNowOrBeforeShown(platform::Handle control, std::string_view style) {
  if (!control) return;
  if (platform::windowSystem().visibleFlag(control)) {
    unstyled.erase(control);
    styleControl(control, style);
  } else {
    unstyled.insert(control);
  }
}

}  // namespace

void applyTheme() {
  const platform::Handle window = mainWindow.load();
  if (!window) return;
  const std::string_view style = themeStyle();
  // Marks of an earlier switch go first, since the loops below sort the listed controls afresh;
  // clearing later would lose the new marks.
  unstyled.clear();
  const auto give = [style](platform::Handle h) { styleNowOrBeforeShown(h, style); };
  for (platform::Handle h : navButtons) give(h);
  for (const auto& page : pages) {
    for (platform::Handle h : page) give(h);
  }
  for (platform::Handle h : {backButton, languageCombo, themeCombo, statusLine}) give(h);
  for (platform::Handle h : lampLabels) give(h);
  for (platform::Handle h : {lampTextLabel, vinBadge, sidebarLogoImage, sidebarNoticeLabel}) give(h);
  for (platform::Handle h : startScreenControls) give(h);
  refreshBatteryPackImageBeforeShown();
  platform::windowSystem().invalidate(window, true);
}

// The erase is both test and removal, so a marked control is styled once. The style is looked up
// now, not when the mark was made: after two switches while hidden, the control gets just the
// latest theme.
void styleBeforeShown(platform::Handle control) {
  if (unstyled.empty() || unstyled.erase(control) == 0) return;
  platform::painting().setVisualStyle(control, themeStyle());
}

void setThemeFromCombo() {
  if (!themeCombo) return;
  // A combo without a selection answers -1, which counts as light, like index 0.
  const int theme = sendMessage(themeCombo, win::CB_GETCURSEL, 0, 0) == 1 ? 1 : 0;
  if (theme == uiTheme.load()) return;
  // applyTheme reads the number through themeStyle, so it must be stored before that call.
  uiTheme = theme;
  saveAppSettings();
  applyTheme();
}

namespace {

// Gives the position of the first match, or -1. A control of 0 would match a slot still at 0, so
// callers must keep 0 out.
template <std::size_t N>
int indexIn(const platform::Handle (&list)[N], platform::Handle control) {
  for (std::size_t i = 0; i < N; ++i) {
    if (list[i] == control) return static_cast<int>(i);
  }
  return -1;
}

template <std::size_t N>
int indexIn(const std::array<platform::Handle, N>& list, platform::Handle control) {
  for (std::size_t i = 0; i < N; ++i) {
    if (list[i] == control) return static_cast<int>(i);
  }
  return -1;
}

// What a static is, in the order the colour rules name them.
StaticIdentity identifyStatic(platform::Handle c) {
  if (c == vinBadge) return {StaticKind::VinBadge};
  if (int i = indexIn(lampLabels, c); i >= 0) return {StaticKind::Lamp, i};
  if (int i = indexIn(cellLabels, c); i >= 0) return {StaticKind::CellTile, i, cellStates[i]};
  if (c == batteryPlatformBadge) return {StaticKind::PlatformBadge};
  if (indexIn(statCardFrames, c) >= 0) return {StaticKind::StatCardFrame};
  if (indexIn(statCardTitles, c) >= 0) return {StaticKind::StatCardTitle};
  if (int i = indexIn(statCardValues, c); i >= 0) return {StaticKind::StatCardValue, i};
  if (indexIn(sectionTitleLabels, c) >= 0) return {StaticKind::SectionTitle};
  if (indexIn(sectionCountLabels, c) >= 0 || indexIn(sectionVoltageLabels, c) >= 0) return {StaticKind::SectionCaption};
  if (c == bmsStatusFrame || c == bmsStatusTitle || c == batteryLegendLabel || c == batteryTotalLabel) {
    return {StaticKind::BatteryBoxText};
  }
  if (int i = indexIn(bmsStatusLines, c); i >= 0) return {StaticKind::BmsStatusLine, i, bmsStatusLineStates[i]};
  if (c == batteryStatusText || c == versionLabel || indexIn(batteryFooterItems, c) >= 0) return {StaticKind::PanelText};
  return {};
}

}  // namespace

platform::Handle handleStaticColor(platform::Handle deviceContext, platform::Handle control) {
  // A control of 0 never matches a rule, so it counts as "any other static".
  const StaticIdentity id = control ? identifyStatic(control) : StaticIdentity{};
  const StaticColors colours = staticColors(id, lampColor(), uiTheme.load());
  platform::Painting& p = platform::painting();
  // A colour the rules leave unset stays as the device context has it.
  if (colours.background) p.setBackgroundColour(deviceContext, *colours.background);
  if (colours.text) p.setTextColour(deviceContext, *colours.text);
  return colours.brush > 0 ? uiBrushes[static_cast<std::size_t>(colours.brush)] : 0;
}

}  // namespace twk
