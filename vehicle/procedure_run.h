#pragma once
// Running a native service procedure: the procedure task with its CAN and
// DoIP runners, and the end of a run with its "after" snapshot and frame file.
#include <chrono>
#include <optional>
#include <string>
#include <string_view>

#include "link/doip_messages.h"
#include "vehicle/procedure_profiles.h"

namespace twk {

// What the operator confirmed: the profile copy that runs and, for DoIP, the entity.
struct ConfirmedProcedure {
  NativeProcedureProfile profile;
  std::optional<doIPVehicle> vehicle;
};

// The body of the procedure task.
void runNativeProcedure(const ConfirmedProcedure& run);
void runNativeCANProcedure(const NativeProcedureProfile& profile);
void runNativeDoIPProcedure(const NativeProcedureProfile& profile, const doIPVehicle& vehicle);

// Ends the running procedure with its result: on the calling task up to the
// wait for CAN, then the rest on the window thread. Idle: nothing at all.
void finishProcedureSession(std::string_view result);
// Command 1774: the same end on a task of its own; "completed" when the run
// had sent every step, else "stopped by operator".
void finishProcedureByOperator();

// True when frames arrive on an open connection within the wait; connects
// the registered interface first when none is open (no driver preparation).
bool reconnectAfterProcedure(std::chrono::milliseconds wait);

// "45s", "2m0s", "1h2m3s": rounded to whole seconds.
std::string procedureDurationText(std::chrono::nanoseconds d);

}  // namespace twk
