/*
 * Links the running procedure to the procedures page. The installed ProcedureView writes log lines
 * and status to the controls and passes on requests for availability and vitals snapshots.
 * updateProcedureAvailabilityUI gathers vehicle, language and connection facts into a
 * ProcedurePageState, lets planProcedurePage decide, and applies the plan to the labels and
 * buttons.
 */
#include "link/view/procedure_page.h"

#include "app/controls.h"
#include "services/language.h"
#include "app/ui_ops.h"
#include "link/active_connection.h"
#include "link/j2534_connection.h"
#include "platform/window_system.h"
#include "tesla/tesla_state.h"
#include "tesla/view/vitals_page.h"
#include "vehicle/procedure_availability.h"
#include "vehicle/procedure_profiles.h"
#include "vehicle/procedure_session.h"
#include "vehicle/procedure_view.h"
#include "vehicle/vehicle_profile.h"

namespace twk {
namespace {

// The status line last shown (window thread): a language change re-texts the
// keyed label, and the live status is then shown again.
std::string shownProcedureStatus;

class DesktopProcedureView final : public ProcedureView {
 public:
  void addLogLine(const std::string& line) override {
    if (procedureLogList) listAdd(procedureLogList, line);
  }
  void showStatus(const std::string& text) override {
    // Without a label the text is not remembered either, so shownProcedureStatus holds only what
    // was really put on the page.
    if (!procedureStatusLabel) return;
    setText(procedureStatusLabel, text);
    shownProcedureStatus = text;
  }
  void updateAvailability() override { updateProcedureAvailabilityUI(); }
  void saveVitalsSnapshot() override { refreshVitalsSnapshot(true); }
};

}  // namespace

void installProcedurePageView() {
  // Static, because the view is handed over by pointer and must outlive this call.
  static DesktopProcedureView view;
  installProcedureView(&view);
}

void reapplyProcedureStatus() {
  if (procedureStatusLabel && !shownProcedureStatus.empty()) setText(procedureStatusLabel, shownProcedureStatus);
}

void forgetProcedureStatus() { shownProcedureStatus.clear(); }

void updateProcedureAvailabilityUI() {
  // The first button stands for the whole page: while it does not exist, nothing is updated.
  if (!procedureButtons[0]) return;
  ProcedurePageState s;
  s.profile = currentVehicleProfileMode();
  s.nonTesla = isNonTeslaBatteryProfile();
  s.language = uiLanguage.load();
  s.active = serviceProcedureActive();
  // For a non-Tesla profile the platform, connection and readiness fields keep their defaults and
  // the checks are skipped.
  if (!s.nonTesla) {
    s.platform = currentTeslaPlatform();
    const auto c = loadActiveConnection();
    s.connected = c && c->connected() && canActive.load() == 1;
    s.ready = {nativeProcedureProfileReady("clear_dtc"), nativeProcedureProfileReady("purge_3y"),
               nativeProcedureProfileReady("purge_sx")};
  }
  const ProcedurePagePlan p = planProcedurePage(s);
  setText(procedurePlatformLabel, p.platformLine);
  // A plan without a status leaves the present status line standing.
  if (p.status) setProcedureStatus(*p.status);
  // The plan's flags are matched to the buttons by index, so both must keep the same order.
  for (std::size_t i = 0; i < procedureButtons.size(); ++i) enableControl(procedureButtons[i], p.enabled[i]);
}

}  // namespace twk
