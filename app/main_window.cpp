/*
 * Handles the main window's messages and the periodic work that hangs on them. Creation stores the
 * window handle, builds the controls, and starts the timer and a USB monitor task. From then on
 * the timer tick drains queued frames and status texts and refreshes the views, while the
 * application's own messages ask for some of these updates between ticks. Closing stops the
 * vehicle work first; destruction then stops the timer and the monitor and frees the drawing
 * objects before the quit message is posted.
 */
#include "app/main_window.h"

#include <functional>

#include "app/commands.h"
#include "app/controls.h"
#include "app/layout.h"
#include "app/pack_picture.h"
#include "app/status.h"
#include "app/theme.h"
#include "app/window_bounds.h"
#include "app/window_pictures.h"
#include "common/sync.h"
#include "link/active_connection.h"
#include "link/usb_monitor.h"
#include "link/view/connection_page.h"
#include "platform/win_messages.h"
#include "services/app_settings.h"
#include "tesla/bms_request.h"
#include "tesla/view/battery_page.h"
#include "tesla/view/platform_controls.h"
#include "vehicle/can_reader.h"
#include "vehicle/connection_flow.h"
#include "vehicle/frame_queue.h"
#include "vehicle/view/brand_detection_view.h"

namespace twk {

platform::Handle packBitmap = 0;

namespace {

using platform::ws;

bool tickRunning = false;  // window thread only

platform::LResult onCreate(platform::Handle window) {
  // Stored first, so that code reaching the window through mainWindow finds it while the controls
  // are being created.
  mainWindow.store(window);
  createControls(window);
  loadWindowIcon(window);
  loadSidebarLogo();
  ws().setTimer(window, kMainTimerId, kMainTimerMilliseconds);
  // The same signal goes to the task and into usbState, where onDestroy finds it to close it.
  StopSignal stop;
  {
    std::lock_guard lock(usbState.mu);
    usbState.monitorStop = stop;
  }
  startTask([stop] { monitorUSBLoop(stop); });
  return 0;
}

platform::LResult onDestroy(platform::Handle window) {
  ws().killTimer(window, kMainTimerId);
  {
    std::lock_guard lock(usbState.mu);
    if (usbState.monitorStop) usbState.monitorStop->close();
    usbState.monitorStop.reset();
  }
  if (packBitmap) {
    ws().deleteObject(packBitmap);
    // Zeroed after the deletion, so that packImageLoaded() no longer reports a picture.
    packBitmap = 0;
  }
  forgetPreparedPackPicture();
  deleteUIBrushes();
  deleteUIFonts();
  ws().postQuitMessage(0);
  return 0;
}

platform::LResult onEraseBackground(platform::Handle window, uint32_t message, platform::WParam wParam,
                                    platform::LParam lParam) {
  platform::Handle brush = uiBrushes[9];
  // Brush 12 takes the place of brush 9 in theme 1, if it exists; with neither brush the default
  // procedure erases.
  if (uiTheme.load() == 1 && uiBrushes[12]) brush = uiBrushes[12];
  if (!brush) return ws().defWindowProc(window, message, wParam, lParam);
  ws().fillClientRect(window, static_cast<platform::Handle>(wParam), brush);
  return 1;
}

}  // namespace

void timerTick() {
  if (tickRunning) return;
  tickRunning = true;
  drainPendingFrames();
  drainPendingStatus();
  applyBrandAutoResultIfReady();
  evaluateConnectionLamp();
  updatePlatformAvailabilityUI();
  refreshBatterySimulationTick();
  tickRunning = false;
}

void shutdown() {
  stopBMSLoggingRequest("");
  stopReader();
  // Closed last, after the logging request and the reader have been told to stop.
  closeActiveConnection();
}

platform::LResult windowProc(platform::Handle window, uint32_t message, platform::WParam wParam,
                             platform::LParam lParam) {
  switch (message) {
    case win::WM_CREATE:
      return onCreate(window);
    case win::WM_DESTROY:
      return onDestroy(window);
    case win::WM_SIZE:
      layoutControls(window);
      return 0;
    case win::WM_GETMINMAXINFO: {
      // Below this every page would not hold: controls over one another and past the edge.
      const WindowBounds least = leastWindowSize();
      ws().setMinimumWindowSize(lParam, least.width, least.height);
      return 0;
    }
    case win::WM_CLOSE:
      shutdown();
      // The default answer to WM_CLOSE destroys the window, so WM_DESTROY is handled inside this
      // call, after shutdown().
      ws().defWindowProc(window, message, wParam, lParam);
      return 0;
    case win::WM_ENDSESSION:
      // Windows may end the process as soon as this returns: a choice the
      // settings task has not written yet goes into the file now.
      if (wParam) writeSavedAppSettingsNow();
      return 0;
    case win::WM_ERASEBKGND:
      return onEraseBackground(window, message, wParam, lParam);
    case win::WM_COMMAND:
      // The low word is the control's id and the high word its notification code: 0x000103E9 gives
      // id 1001 and code 1.
      handleCommand(static_cast<int>(wParam & 0xFFFF), static_cast<int>((wParam >> 16) & 0xFFFF));
      return 0;
    case win::WM_TIMER:
      timerTick();
      return 0;
    case win::WM_CTLCOLORSTATIC:
      if (const platform::Handle brush =
              handleStaticColor(static_cast<platform::Handle>(wParam), static_cast<platform::Handle>(lParam))) {
        return static_cast<platform::LResult>(brush);
      }
      return ws().defWindowProc(window, message, wParam, lParam);
    case win::WM_APP_STATUS:
      drainPendingStatus();
      return 0;
    case win::WM_APP_USB:
      applyUSBState();
      return 0;
    case win::WM_APP_RUN:
      // The function is called through the pointer and not freed here, so the sender must keep it
      // alive until the call is done.
      if (lParam) (*reinterpret_cast<const std::function<void()>*>(lParam))();
      return 0;
    case win::WM_APP_BRAND_PROGRESS:
      applyBrandAutoProgress();
      return 0;
    case win::WM_APP_BRAND_RESULT:
      applyBrandAutoResult();
      return 0;
    default:
      return ws().defWindowProc(window, message, wParam, lParam);
  }
}

}  // namespace twk
