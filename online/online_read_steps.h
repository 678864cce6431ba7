#pragma once
// The read steps that the online report run and the J2534 probe share: the
// reset of the process's stores before a read, the storing and decoding of one
// received frame, the early-stop test and the report gate.
#include <cstddef>

#include "common/can_frame.h"

namespace twk {

struct BatteryReportSnapshot;

inline constexpr std::size_t kOnlineStoredFrameLimit = 30000;

// Clears whatever a previous read left: vehicle runtime, frame stores, decoded
// values, vitals, the Tesla BMS record and the frame counters.
void resetOnlineTeslaSession();
// Stores (up to the limit, later frames only decoded) and decodes one frame.
void decodeOnlineTeslaFrame(const CANFrame& frame);
// Enough has come to stop reading early (a capture that writes nothing).
bool onlineTeslaSnapshotReady();
// The report gate.
bool onlineSnapshotHasMinimumData(const BatteryReportSnapshot& s);

}  // namespace twk
