/*
 * Gathers the current snapshot, connection state, traffic counts and captions into one input, has
 * the page worked out from it, and writes the result into the window's controls. A changed group
 * count lays the grid out before the tiles are written. Tile texts and colours are compared with
 * what is shown, so unchanged tiles are not repainted, while the cards and status lines are
 * repainted on each call.
 */
#include "vehicle/view/brand_battery_view.h"

#include "app/battery_controls.h"
#include "app/battery_texts.h"
#include "app/controls.h"
#include "services/language.h"
#include "app/layout.h"
#include "services/shell_window.h"
#include "services/text_tables.h"
#include "app/ui_ops.h"
#include "link/active_connection.h"
#include "tesla/tesla_state.h"
#include "vehicle/brand_readers.h"
#include "vehicle/brand_snapshots.h"
#include "vehicle/runtime.h"
#include "vehicle/vehicle_profile.h"
#include "vehicle/view/brand_battery_model.h"

namespace twk {
namespace {

void setAndRepaint(platform::Handle h, std::string_view text) {
  setText(h, text);
  invalidateControl(h);
}

}  // namespace

void showBrandBatteryPageControls(const BrandBatteryPage& page) {
  showOverlayText(page.overlay);
  showBatteryTitle(page.title);
  showSmallCardCaptions(page.minCaption, page.maxCaption, page.deltaCaption);
  for (std::size_t i = 0; i < statCardValues.size(); ++i) setAndRepaint(statCardValues[i], page.cardValues[i]);
  for (std::size_t i = 0; i < bmsStatusLines.size(); ++i) {
    // The state is stored before the text is set, so a repaint caused by the new text already
    // finds the new colour.
    bmsStatusLineStates[i] = page.statusLines[i].state;
    showBMSStatusLine(i, page.statusLines[i].text);
    invalidateControl(bmsStatusLines[i]);
  }
  setText(batteryStatusText, page.statusText);
  setText(dashSOCLabel, page.dashSOC);
  setText(dashDeltaLabel, page.dashDelta);
  if (batteryReportButton) platform::windowSystem().enableWindow(batteryReportButton, page.reportEnabled);
}

void populateRenaultBatteryView() {
  BrandBatteryInputs in;
  in.snapshot = currentUniversalSnapshot();
  in.profile = currentVehicleProfileMode();
  in.language = uiLanguage.load();
  // A connection object alone is not enough; the CAN activity flag must be set as well.
  in.connected = loadActiveConnection() != nullptr && canActive.load() != 0;
  in.dataAvailable = currentVehicleDataAvailable();
  in.reportDataAvailable = currentVehicleReportDataAvailable();
  // The same test as in the page model: a Tesla profile also takes the Renault inputs here, and
  // the reader counts stay empty.
  if (!isNonTeslaProfile(in.profile) || in.profile == kProfileRenaultZoe) {
    in.renault = renaultCaptureCounts();
    in.renaultProfileError = renaultProfileError();
    in.zoePlatformLabel = detectedZoePlatformLabel();
  } else if (const auto traffic = brandReaderTraffic(in.profile)) {
    in.reader = *traffic;
  }
  in.trMin = tr("min");
  in.trMax = tr("max");
  in.trDelta = tr("delta");
  const BrandBatteryPage page = buildBrandBatteryPage(in);

  // Laying out moves controls, so it runs only when the grid size changes.
  if (page.count != batteryCellCount) {
    batteryCellCount = page.count;
    layoutControls(mainWindow.load());
  }
  // A new text repaints its tile in its new colour; a new colour alone has to ask for it.
  for (int i = 0; i < kCellTileCount && i < kBrandBatteryTiles; ++i) {
    const bool recoloured = cellStates[i] != page.tiles[static_cast<std::size_t>(i)].state;
    // The state is recorded even for a tile whose control doesn't exist yet.
    cellStates[i] = page.tiles[static_cast<std::size_t>(i)].state;
    if (!cellLabels[i]) continue;
    if (!setText(cellLabels[i], page.tiles[static_cast<std::size_t>(i)].text) && recoloured) {
      invalidateControl(cellLabels[i]);
    }
  }
  showPlatformBadge(page.badge);
  showBrandBatteryPageControls(page);
}

}  // namespace twk
