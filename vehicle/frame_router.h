#pragma once
// Every received frame is offered to the brand readers' reply matchers and to
// the selected-vehicle router before it is queued. None of them takes framesMu.
#include "common/can_frame.h"

namespace twk {

void observeRenaultZoeLBCFrame(const CANFrame& frame);
void observeNissanLeafLBCFrame(const CANFrame& frame);
void observeVolkswagenMEBFrame(const CANFrame& frame);
void observeBMWi3Frame(const CANFrame& frame);
void observeKiaEV6Frame(const CANFrame& frame);
void observePorscheTaycanFrame(const CANFrame& frame);
void observeSelectedVehicleFrame(const CANFrame& frame);

}  // namespace twk
