#pragma once
// The Tesla BMS frame decoder: admits the battery-management identifiers,
// counts them, drops the other platform's once the platform is known, and turns
// each frame into fields of the BMS record and decoded values under "Bateria HV".
#include <cstdint>

#include "common/can_frame.h"
#include "common/clock.h"
#include "tesla/tesla_state.h"

namespace twk {

// With framesMu held; takes the BMS lock for an admitted frame. Sent ("TX")
// and 29-bit frames are not the BMS's and are ignored.
void decodeTeslaBMSFrameLocked(const CANFrame& frame);
void decodeTeslaBMSFrameLocked(const CANFrame& frame, const TeslaDecodeContext& ctx);

bool isTeslaBMSID(uint32_t id);
bool isLegacySXBMSID(uint32_t id);   // dropped while the platform is "3Y"
bool isModel3YBMSID(uint32_t id);    // dropped while the platform is "SX"

struct LegacyParallel {
  int parallel = 0;
  bool found = false;
};
// Cells in parallel per group of an S/X pack configuration code.
LegacyParallel legacySXParallelForPackConfig(int code);

// The steps below run inside decodeTeslaBMSFrameLocked with framesMu and the
// BMS lock held.
void decodeTeslaEnergyFrame352Locked(const CANFrame& frame, const TeslaDecodeContext& ctx);
void decodeTeslaEnergyFrame382Locked(const CANFrame& frame, const TeslaDecodeContext& ctx);
// Applies the plausibility gate to the energy set, writes haveEnergy and
// publishes the set when it passes.
void publishTeslaEnergyLocked(TimePoint time, const TeslaDecodeContext& ctx);

void decodeTesla401FrameLocked(const CANFrame& frame, const TeslaDecodeContext& ctx);
void decodeTesla6F2FrameLocked(const CANFrame& frame, const TeslaDecodeContext& ctx);
// Offers the group count of a finished pass; a changed count must be offered
// three times in a row. True when it was committed.
bool considerBrickSnapshotLocked(int count, TimePoint time, const TeslaDecodeContext& ctx);
bool commitBrickSnapshotLocked(int count, TimePoint time, const TeslaDecodeContext& ctx);

}  // namespace twk
