#pragma once

namespace twk {

// Window thread: the platform line and the procedure buttons the vehicle and
// the running procedure allow.
void updateProcedureAvailabilityUI();

// At the desktop start: the procedure log, status line and snapshots go to this page.
void installProcedurePageView();

}  // namespace twk
