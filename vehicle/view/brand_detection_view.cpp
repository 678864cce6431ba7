/*
 * Starts the brand detection task and brings its progress and result from the shared record into
 * the window. The record's mutex covers progress and result, while the running flag admits one
 * detection at a time. A result is consumed once: the flags are cleared first, then the workspace
 * is entered and the matching reader started on the active connection.
 */
#include "vehicle/view/brand_detection_view.h"

#include <mutex>

#include "app/controls.h"
#include "app/navigation.h"
#include "services/brand_auto_detection.h"
#include "services/language.h"
#include "services/shell_window.h"
#include "services/workspace.h"
#include "app/ui_ops.h"
#include "common/sync.h"
#include "link/active_connection.h"
#include "vehicle/brand_auto_detect.h"
#include "vehicle/brand_readers.h"
#include "vehicle/profile_change.h"
#include "vehicle/renault_readers.h"

namespace twk {
namespace {

// Below 1 percent the bar line is emptied.
void showDetectionLines(const std::string& text, int percent) {
  setText(startAutoStatusLabels[0], text);
  setText(startAutoStatusLabels[1], percent < 1 ? std::string() : brandProgressBar(percent));
}

void repaintMainWindow() {
  if (const platform::Handle w = mainWindow.load()) {
    platform::windowSystem().invalidate(w, true);
    platform::windowSystem().updateWindow(w);
  }
}

}  // namespace

void beginBrandAutoDetection() {
  int32_t idle = 0;
  // Swapping 0 for 1 in one step makes a second call return while a detection is running.
  if (!brandAutoDetection.running.compare_exchange_strong(idle, 1)) return;
  {
    // Clearing this before the task starts keeps an earlier result from being taken for the new
    // one.
    std::lock_guard lock(brandAutoDetection.mu);
    brandAutoDetection.resultReady = false;
  }
  workspaceBrand.store(-1);
  setDiagnosticShellVisible(false);
  showDetectionLines(brandAutoText(BrandAutoText::Checking, uiLanguage.load()), 2);
  repaintMainWindow();
  startTask(runBrandAutoDetection);
}

void applyBrandAutoProgress() {
  int percent;
  std::string text;
  {
    // Copied under the lock and drawn after its release, so the detection task doesn't wait for
    // the controls.
    std::lock_guard lock(brandAutoDetection.mu);
    percent = brandAutoDetection.progressPercent;
    text = brandAutoDetection.progressText;
  }
  showDetectionLines(text, percent);
}

void applyBrandAutoResult() {
  int brand, teslaProfile;
  std::string text;
  {
    std::lock_guard lock(brandAutoDetection.mu);
    if (!brandAutoDetection.resultReady) return;  // already applied (the tick or a second message)
    brandAutoDetection.resultReady = false;
    // A result with no detection running is one left over: applying it would
    // send a workspace the user opened since back to the start screen.
    if (brandAutoDetection.running.load() == 0) return;
    brand = brandAutoDetection.resultBrand;
    teslaProfile = brandAutoDetection.resultTeslaProfile;
    text = brandAutoDetection.progressText;
  }
  // This has to come before the readers start: the Renault Zoe identification refuses to run while
  // the flag is set.
  brandAutoDetection.running.store(0);
  showDetectionLines(text, 100);
  if (brand == -1) {
    workspaceBrand.store(-1);
    return;
  }
  enterWorkspace(brand);
  // Applied after entering the workspace, and only for a definite Tesla profile.
  if (brand == 2 && (teslaProfile == 1 || teslaProfile == 2)) setVehicleProfileMode(teslaProfile, false);
  auto connection = loadActiveConnection();
  if (!connection) return;
  // Each start first stops the reader that entering the workspace started.
  switch (brand) {
    case 3: startRenaultZoeIdentification(std::move(connection)); break;
    case 4: startNissanLeafLBC(std::move(connection)); break;
    case 5: startVolkswagenMEB(std::move(connection)); break;
    case 6: startBMWi3(std::move(connection)); break;
    default: break;
  }
}

void applyBrandAutoResultIfReady() { applyBrandAutoResult(); }

}  // namespace twk
