#include "app/desktop.h"

#include <cstdio>

#include "app/desktop_views.h"
#include "app/main_window.h"
#include "services/folders.h"
#include "services/workspace.h"
#include "app/theme.h"
#include "app/window_bounds.h"
#include "services/app_settings.h"
#include "link/signal_map.h"
#include "platform/win_messages.h"
#include "tesla/tesla_state.h"
#include "vehicle/runtime.h"

namespace twk {
namespace {

int fatal(const std::string& message) {
  std::fprintf(stderr, "%s\n", message.c_str());
  return 2;
}

}  // namespace

int runDesktop(const std::vector<std::string>& args) {
  platform::WindowSystem& ws = platform::windowSystem();
  // The calling thread is the window thread until the loop ends.
  installDesktopViews();
  initFolders();
  loadAppSettings();
  workspaceBrand.store(parseWorkspaceBrand(args));
  (void)initVehicleRuntime();  // it keeps its own error text for its status lines
  ws.initCommonControls(win::ICC_LISTVIEW_CLASSES);
  resetTeslaFrameCountMap();
  (void)loadSignalMap();  // an invalid file shows its error in the status line
  ws.setProcessDPIAware();

  const std::string_view title = windowTitleForBrand(workspaceBrand.load());
  if (Error e = ws.registerWindowClass(kMainWindowClass, windowProc)) return fatal("RegisterClassExW: " + e.text());
  const WindowBounds b = initialWindowBounds();
  auto [window, err] = ws.createMainWindow(kMainWindowClass, title, win::MAIN_WINDOW_STYLE, b.x, b.y, b.width, b.height);
  if (err || !window) return fatal("CreateWindowExW: " + (err ? err.text() : std::string("no window")));
  mainWindow.store(window);
  ws.showWindow(window, win::SW_SHOW);
  ws.updateWindow(window);
  ws.runMessageLoop();
  // A theme or profile chosen just before closing is in the file before the process ends.
  (void)waitForAppSettingsSaved(std::chrono::seconds(5));
  return 0;
}

}  // namespace twk
