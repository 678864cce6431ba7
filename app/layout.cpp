#include "app/layout.h"

#include <algorithm>
#include <array>
#include <optional>
#include <string>
#include <vector>

#include "app/battery_captions.h"
#include "app/battery_texts.h"
#include "app/controls.h"
#include "app/layout_geometry.h"
#include "app/navigation.h"
#include "app/pack_picture.h"
#include "app/redraw_bracket.h"
#include "app/theme.h"
#include "app/ui_ops.h"
#include "platform/win_messages.h"
#include "services/shell_window.h"
#include "services/workspace.h"
#include "tesla/tesla_state.h"
#include "vehicle/vehicle_profile.h"

namespace twk {
namespace {

void place(platform::Handle h, const Box& b) { move(h, b.x, b.y, b.width, b.height); }

template <std::size_t N>
void placeAll(const std::array<platform::Handle, N>& handles, const std::array<Box, N>& boxes) {
  for (std::size_t i = 0; i < N; ++i) place(handles[i], boxes[i]);
}

// The fonts the title and the badge may take, largest first (the indexes of TextNeeds).
std::array<platform::Handle, 3> titleFonts() { return {titleFont, headingFont, bodyFont}; }
std::array<platform::Handle, 3> badgeFonts() { return {headingFont, boldFont, bodyFont}; }
std::array<platform::Handle, 3> overlayFonts() { return {headingFont, bodyFont, smallFont}; }

int lineWidth(platform::Handle font, const std::string& text) {
  return font && !text.empty() ? platform::windowSystem().textWidth(font, text) : 0;
}

// What the texts whose boxes follow them need now, in their fonts.
void measureHeader(TextNeeds& n) {
  std::string title = getText(batteryTitle);
  const std::string badge = getText(batteryPlatformBadge);
  const auto tf = titleFonts(), bf = badgeFonts();
  for (std::size_t i = 0; i < 3; ++i) {
    n.title[i] = lineWidth(tf[i], title);
    n.badge[i] = lineWidth(bf[i], badge);
  }
  // Only a title too long for one line is broken between its words.
  if (title.empty() || n.title[1] == 0) return;
  for (std::size_t start = 0; start < title.size();) {
    std::size_t end = title.find(' ', start);
    if (end == std::string::npos) end = title.size();
    for (std::size_t i = 0; i < 3; ++i) {
      n.titleWord[i] = std::max(n.titleWord[i], lineWidth(tf[i], title.substr(start, end - start)));
    }
    start = end + 1;
  }
  n.titleHeight = [title = std::move(title)](int font, int width) {
    const platform::Handle f = titleFonts()[static_cast<std::size_t>(font)];
    return f ? platform::windowSystem().textHeight(f, title, width) : 0;
  };
}

// The font a control draws its text in: the one it reports.
platform::Handle drawnFont(platform::Handle control) {
  return control ? static_cast<platform::Handle>(sendMessage(control, win::WM_GETFONT, 0, 0)) : 0;
}

// The lamp text's own font: the one its control reports, or the one it
// reported before the layout gave it the small font.
platform::Handle lampTextOwnFont() {
  static platform::Handle own = 0;  // window thread only
  const platform::Handle drawn = drawnFont(lampTextLabel);
  if (drawn && (drawn != smallFont || !own)) own = drawn;
  return own;
}

void measureLampRow(TextNeeds& n) {
  // Measured in the font the lamp text is drawn in, so that its box holds what is seen.
  const platform::Handle lampFont = lampTextOwnFont();
  if (std::string lamp = getText(lampTextLabel); !lamp.empty() && lampFont) {
    n.lampTextHeight = [lamp, lampFont](int width) { return platform::windowSystem().textHeight(lampFont, lamp, width); };
    if (smallFont) {
      n.lampTextSmallHeight = [lamp = std::move(lamp)](int width) {
        return platform::windowSystem().textHeight(smallFont, lamp, width);
      };
    }
  }
  for (platform::Handle lamp : lampLabels) {
    const std::string caption = getText(lamp);
    n.lampCaption[0] = std::max(n.lampCaption[0], lineWidth(defaultGUIFont, caption));
    n.lampCaption[1] = std::max(n.lampCaption[1], lineWidth(smallFont, caption));
  }
  if (const platform::Handle vinFont = drawnFont(vinBadge)) {
    n.vinLine = platform::windowSystem().textHeight(vinFont, "VIN: 0", 1000);
  }
}

// The text over the other makes' grid, broken into lines as its control draws it.
void measureOverlay(TextNeeds& n) {
  std::string text = getText(batteryOverlayText);
  if (text.empty()) return;
  n.overlayTextHeight = [text = std::move(text)](int font, int width) {
    const platform::Handle f = overlayFonts()[static_cast<std::size_t>(font)];
    return f ? platform::windowSystem().textHeight(f, text, width) : 0;
  };
}

TextNeeds measureTexts() {
  TextNeeds n;
  measureHeader(n);
  measureLampRow(n);
  measureOverlay(n);
  return n;
}

void applyOverlay(const Box& box, int font) {
  place(batteryOverlayText, box);
  setControlFont(batteryOverlayText, overlayFonts()[static_cast<std::size_t>(font)]);
}

void applyLampRow(const std::array<Box, 3>& lamps, int captionFont, const Box& vin, const Box& text, int textFont) {
  placeAll(lampLabels, lamps);
  for (platform::Handle lamp : lampLabels) setControlFont(lamp, captionFont == 1 ? smallFont : defaultGUIFont);
  place(vinBadge, vin);
  place(lampTextLabel, text);
  const platform::Handle own = lampTextOwnFont();
  if (const platform::Handle font = textFont == 1 ? smallFont : own) setControlFont(lampTextLabel, font);
}

void applyHeader(const Box& title, int titleFontIndex, const Box& badge, int badgeFontIndex) {
  place(batteryTitle, title);
  setControlFont(batteryTitle, titleFonts()[static_cast<std::size_t>(titleFontIndex)]);
  place(batteryPlatformBadge, badge);
  setControlFont(batteryPlatformBadge, badgeFonts()[static_cast<std::size_t>(badgeFontIndex)]);
}

// The workspace's measures now; none on the start screen or without a size.
std::optional<WorkspaceMeasures> currentMeasures() {
  platform::Rect client;
  if (workspaceBrand.load() == -1 || !platform::windowSystem().clientRect(mainWindow.load(), client)) return {};
  const int w = client.right - client.left, h = client.bottom - client.top;
  if (w < 1 || h < 1) return {};
  return workspaceMeasures(w, h);
}

void applyFrame(const FrameBoxes& f) {
  place(backButton, f.backButton);
  place(sidebarLogoImage, f.sidebarLogo);
  place(sidebarNoticeLabel, f.sidebarNotice);
  for (std::size_t i = 0; i < navButtons.size() && i < f.navButtons.size(); ++i) place(navButtons[i], f.navButtons[i]);
  place(navBatterySXButton, f.navBatterySX);
  showControl(navBatterySXButton, f.navBatterySXShown);
  applyLampRow(f.lamps, f.lampCaptionFont, f.vinBadge, f.lampText, f.lampTextFont);
  place(statusLine, f.statusLine);
  place(languageCombo, f.languageCombo);
}

void applyBattery(const BatteryBoxes& b, bool nonTesla) {
  applyHeader(b.title, b.titleFont, b.platformBadge, b.badgeFont);
  place(batteryRefreshButton, b.refreshButton);
  place(bmsStartButton, b.bmsStartButton);
  place(simulatorButton, b.simulatorButton);
  place(batteryReportButton, b.reportButton);
  place(batteryPackImage, b.packImage);
  // Loaded at its size before the page is shown: the page switch that shows
  // it then has no file to read and no picture to scale.
  if (!nonTesla) loadBatteryPackImageSized(b.packImage.width, b.packImage.height);
  showControl(batteryPackImage, currentPage == kPageBattery && !nonTesla);

  // A tile not in use has no size and stays hidden: showing and hiding the
  // hundred unused tiles of a smaller pack was most of a page switch's time.
  for (int t = 0; t < kCellTileCount; ++t) {
    const Box& cell = b.cells[static_cast<std::size_t>(t)];
    place(cellLabels[t], cell);
    if (currentPage == kPageBattery) showControl(cellLabels[t], cell.width > 0 && cell.height > 0);
  }
  applyOverlay(b.overlay, b.overlayFont);
  placeAll(sectionTitleLabels, b.sectionTitles);
  placeAll(sectionCountLabels, b.sectionCounts);
  placeAll(sectionVoltageLabels, b.sectionVoltages);
  if (b.grid == BatteryGridKind::Model3Y) {
    for (std::size_t i = 0; i < 4; ++i) {
      setText(sectionTitleLabels[i], localizedModuleName(static_cast<int>(i) + 1, b.sectionFlag));
      setText(sectionCountLabels[i], localizedGroupsCount(b.sectionGroups[i]));
    }
  }
  placeAll(sxModuleLabels, b.sxModuleLabels);
  placeAll(sxModuleValueLabels, b.sxModuleValues);
  if (b.grid == BatteryGridKind::LegacySX) {
    for (std::size_t j = 0; j < kSXModules; ++j) {
      setText(sxModuleLabels[j], localizedModuleName(static_cast<int>(j) + 1, false));
      setText(sxModuleValueLabels[j], localizedGroupsCount(b.sxModuleGroups[j]));
      if (currentPage == kPageBattery) {
        showControl(sxModuleLabels[j], true);
        showControl(sxModuleValueLabels[j], true);
      }
    }
  }

  // Kept for their texts, never seen.
  for (platform::Handle h : {batteryLegendLabel, batteryTotalLabel, batteryFooterItems[0], batteryFooterItems[1],
                             batteryFooterItems[2]}) {
    place(h, Box{});
  }

  placeAll(statCardFrames, b.statFrames);
  placeAll(statCardTitles, b.statTitles);
  placeAll(statCardValues, b.statValues);
  place(bmsStatusFrame, b.bmsFrame);
  place(bmsStatusTitle, b.bmsTitle);
  placeAll(bmsStatusLines, b.bmsLines);
  place(batteryStatusText, b.statusText);
  place(versionLabel, b.versionLabel);
  refitBatteryTexts();
}

void applyListPages(const ListPageBoxes& p) {
  place(vitalsRefreshButton, p.vitalsRefresh);
  place(vitalsOpenFolderButton, p.vitalsOpenFolder);
  place(vitalsPDFButton, p.vitalsPDF);
  place(vitalsSnapshotLabel, p.vitalsSnapshot);
  place(vitalsList, p.vitalsList);
  vitalsUpdateColumns(p.vitalsList.width);
  place(procedurePlatformLabel, p.procedurePlatform);
  placeAll(procedureButtons, p.procedureButtons);
  place(procedureOpenLogsButton, p.procedureOpenLogs);
  place(procedureStatusLabel, p.procedureStatus);
  place(procedureLogList, p.procedureLog);
  place(alertsPDFButton, p.alertsPDF);
  place(alertsList, p.alertsList);
  place(liveList, p.liveList);
  place(canFrameLossLabel, p.canFrameLoss);
  place(canFrameList, p.canFrameList);
  place(sessionList, p.sessionList);
}

// The controls of the pages the layout does not arrange, with their places as made.
struct MadePlace {
  platform::Handle control;
  int page;
  Box made;
};
std::vector<MadePlace>& madePlaces() {
  static std::vector<MadePlace> places;  // window thread only
  return places;
}

// The page's widest row as made.
int pageRight(int page) {
  int right = 0;
  for (const MadePlace& p : madePlaces()) {
    if (p.page == page) right = std::max(right, p.made.x + p.made.width);
  }
  return right;
}

void applyMadePlaces(int width) {
  std::array<int, kPageCount> rights{};
  for (std::size_t page = 0; page < rights.size(); ++page) rights[page] = pageRight(static_cast<int>(page));
  for (const MadePlace& p : madePlaces()) {
    place(p.control, fittedToWidth(p.made, rights[static_cast<std::size_t>(p.page)], width));
  }
}

}  // namespace

void setMadePlace(platform::Handle control, int page, const Box& made) {
  if (!control || page < 0 || page >= kPageCount) return;
  auto& places = madePlaces();
  const auto it = std::find_if(places.begin(), places.end(), [&](const MadePlace& p) { return p.control == control; });
  if (it != places.end()) {
    it->made = made;
    it->page = page;
  } else {
    places.push_back({control, page, made});
  }
  platform::Rect client;
  if (!mainWindow.load() || !platform::windowSystem().clientRect(mainWindow.load(), client) || client.right < 1) {
    place(control, made);
    return;
  }
  place(control, fittedToWidth(made, pageRight(page), client.right - client.left));
}

void forgetMadePlaces() { madePlaces().clear(); }

void layoutControls(platform::Handle window) {
  if (RedrawBracket::holdLayout(window)) return;
  platform::Rect client;
  if (!platform::windowSystem().clientRect(window, client)) return;
  // Moved controls repaint once, together, not each where it was and where it went.
  RedrawBracket bracket;
  const bool nonTesla = isNonTeslaBatteryProfile();
  const TextNeeds needs = measureTexts();
  const auto layout = computeLayout({client.right - client.left, client.bottom - client.top, workspaceBrand.load(),
                                     batteryView, batteryCellCount, nonTesla, needs});
  if (!layout) return;
  // While the window is being made on the start screen, the hidden workspace
  // is placed as the Tesla tile will show it: the first entry then finds its
  // hundreds of controls in place instead of moving each one while the user
  // waits. The start screen, which shares the language combo, is placed after.
  if (!layout->workspace && !platform::windowSystem().isVisible(window) && !RedrawBracket::holdsRedraw(window)) {
    if (const auto workspace = computeLayout({client.right - client.left, client.bottom - client.top, 2, batteryView,
                                              batteryCellCount, false, needs})) {
      applyFrame(workspace->frame);
      applyMadePlaces(client.right - client.left);
      applyBattery(workspace->battery, false);
      applyListPages(workspace->lists);
    }
  }
  for (std::size_t i = 0; i < startScreenControls.size() && i < layout->startScreen.size(); ++i) {
    place(startScreenControls[i], layout->startScreen[i]);
  }
  if (!layout->workspace) {
    setDiagnosticShellVisible(false);
    setControlsVisible(startScreenControls, true);
    return;
  }
  applyFrame(layout->frame);
  applyMadePlaces(client.right - client.left);
  applyBattery(layout->battery, nonTesla);
  applyListPages(layout->lists);
}

void placeBatteryHeader() {
  const auto k = currentMeasures();
  if (!k) return;
  TextNeeds n;
  measureHeader(n);
  const BatteryHeaderBoxes h = batteryHeaderBoxes(*k, n);
  applyHeader(h.title, h.titleFont, h.platformBadge, h.badgeFont);
}

void placeBatteryOverlay() {
  const auto k = currentMeasures();
  if (!k || !isNonTeslaBatteryProfile()) return;
  TextNeeds n;
  measureOverlay(n);
  const OverlayBox o = batteryOverlayBox(*k, layoutTileCount(batteryCellCount, true), n);
  applyOverlay(o.box, o.font);
}

void placeLampRow() {
  const auto k = currentMeasures();
  if (!k) return;
  TextNeeds n;
  measureLampRow(n);
  const LampRowBoxes r = lampRowBoxes(*k, n);
  applyLampRow(r.lamps, r.captionFont, r.vinBadge, r.lampText, r.textFont);
}

}  // namespace twk
