#pragma once
// The procedure folder and the CSV file of the CAN frames stored during a
// procedure (the CAN frame CSV form, "TX" marking the procedure's own frames).
#include <string>
#include <vector>

#include "common/can_frame.h"
#include "common/clock.h"
#include "common/error.h"
#include "vehicle/procedure_session.h"

namespace twk {

// "Procedures" in the Sessions folder, created with its parents on every call.
std::string procedureLogDir();

// "PROCEDURE_<title>_yyyyMMdd_HHmmss.csv": blanks as "_", "/", "\" and ":" as "-".
std::string procedureFrameFileName(std::string_view title, TimePoint startedAt);

// The store's position now (framesMu held by the caller).
FrameStoreMark frameStoreMarkLocked();
// The frames that entered the store after the mark and that it still holds,
// oldest first; all of them when the store was emptied since.
std::vector<CANFrame> framesStoredSince(const FrameStoreMark& mark);

// Writes the procedure's frame file beside earlier ones (never over one);
// its path, or the error with its text when it could not be written whole.
Result<std::string> saveProcedureFrames(std::string_view title, TimePoint startedAt, const FrameStoreMark& mark);

}  // namespace twk
