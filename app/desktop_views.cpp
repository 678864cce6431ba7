/*
 * Turns what the model reports about frames, connection and Tesla state into changes of the main
 * window's controls. installDesktopViews hands the model pointers to two view objects, and later
 * reports arrive through their overrides. A drained batch is drawn only for the page now open: the
 * recorder page appends the frames, while the alerts and live data pages redraw from a snapshot of
 * decoded values. That redraw shares one timestamp with redrawDecodedListsNow, which skips the
 * wait.
 */
#include "app/desktop_views.h"

#include <chrono>
#include <string>

#include "app/battery_texts.h"
#include "app/controls.h"
#include "app/layout.h"
#include "app/main_window.h"
#include "app/navigation.h"
#include "app/ui_ops.h"
#include "common/clock.h"
#include "link/view/connection_page.h"
#include "link/view/decoded_lists.h"
#include "link/view/desktop_connection_view.h"
#include "link/view/frame_list.h"
#include "link/view/procedure_page.h"
#include "link/view/session_list.h"
#include "services/workspace.h"
#include "tesla/tesla_state_view.h"
#include "tesla/view/battery_page.h"
#include "tesla/view/platform_controls.h"
#include "vehicle/frame_queue.h"
#include "vehicle/connection_view.h"
#include "vehicle/frame_road_view.h"
#include "vehicle/vehicle_profile.h"
#include "vehicle/view/vehicle_profile_view.h"

namespace twk {
namespace {

// Batches drained 0, 200, 400 and 600 ms after the first redraw the lists at 0 and 600 only.
constexpr auto kDecodedListRefreshInterval = std::chrono::milliseconds(500);

TimePoint lastDecodedRefresh{};  // window thread only

class DesktopFrameRoadView final : public FrameRoadView {
 public:
  void showVIN(std::string_view vin) override {
    setText(vinBadge, vin.empty() ? std::string() : "VIN: " + std::string(vin));
    invalidateControl(vinBadge);
  }

  void showCarConnected() override {
    setLamp("green", "Program jest połączony z interfejsem i autem — odbierane są ramki CAN.");
    showCarConnectedTexts(vehicleProfileDisplayName(currentVehicleProfileMode(), 0, workspaceBrand.load()));
  }

  void showDrainedFrames(const std::vector<CANFrame>& batch, std::size_t stored, std::size_t values) override {
    if (currentPage == kPageCANRecorder) {
      appendToFrameList(batch, stored, values);
    } else if (currentPage == kPageAlerts || currentPage == kPageLiveData) {
      const TimePoint t = now();
      // A zero time means no redraw has happened yet, so the first batch is shown without waiting.
      if (isZeroTime(lastDecodedRefresh) || t - lastDecodedRefresh >= kDecodedListRefreshInterval) {
        lastDecodedRefresh = t;
        refreshDecodedLists(snapshotDecodedValues());
      }
    }
  }

  void showFramesLost(uint64_t lost) override { showFrameLossLine(lost); }

  void clearFrameList() override { listClear(canFrameList); }

  // The twk:: qualifier reaches the free function; without it the method would call itself without
  // end.
  void refreshSessionList() override { twk::refreshSessionList(); }

  void showEmptySession() override {
    for (int i = 0; i < kCellTileCount; ++i) {
      const bool recoloured = cellStates[i] != 0;
      cellStates[i] = 0;
      // A new text repaints the tile in its new colour: only a new colour alone asks for a repaint.
      if (!setText(cellLabels[i], "—") && recoloured) invalidateControl(cellLabels[i]);
    }
    populateBatteryModules();
    listClear(alertsList);
    listClear(liveList);
    clearLiveListCache();
    setText(canFrameCountLabel, "Ramki: 0");
    showFrameLossLine(0);
  }
};

class DesktopTeslaStateView final : public TeslaStateView {
 public:
  void showPlatformLabel(std::string_view label) override {
    showPlatformBadge(label);
    // The header boxes are measured from the badge's text, so the layout has to follow the text
    // change.
    layoutControls(mainWindow.load());
  }
  void redrawBatteryPage() override { populateBatteryModules(); }
  void refreshBMSButtonCaption() override { showBMSButtonCaption(); }
  int batteryView() const override { return twk::batteryView; }
};

}  // namespace

void redrawDecodedListsNow() {
  // Stamping the time here restarts the interval, so a batch arriving just afterwards does not
  // redraw the same lists again.
  lastDecodedRefresh = now();
  refreshDecodedLists(snapshotDecodedValues());
}

void installDesktopViews() {
  // Static, because the setters receive addresses that must stay valid after this function
  // returns.
  static DesktopFrameRoadView frameRoad;
  static DesktopTeslaStateView teslaState;
  setFrameRoadView(&frameRoad);
  setTeslaStateView(&teslaState);
  setConnectionView(&desktopConnectionView());
  installVehicleProfileViews();
  installProcedurePageView();
}

}  // namespace twk
