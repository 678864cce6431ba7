#pragma once
// The procedures page: its platform line, buttons and status line.

namespace twk {

// Window thread: the platform line and the procedure buttons the vehicle and
// the running procedure allow.
void updateProcedureAvailabilityUI();

// Window thread, after a language change re-texted the keyed status label:
// the procedure status last shown, unchanged (its texts are Polish in every
// language); the label keeps its keyed text while no status was shown.
void reapplyProcedureStatus();
// Window thread: the next language change leaves the keyed text (tests).
void forgetProcedureStatus();

// At the desktop start: the procedure log, status line and snapshots go to this page.
void installProcedurePageView();

}  // namespace twk
