#pragma once

namespace twk {

// Window thread: enables the procedure buttons the vehicle and the running procedure allow.
void updateProcedureAvailabilityUI();

}  // namespace twk
