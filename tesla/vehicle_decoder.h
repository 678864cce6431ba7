#pragma once
// The Tesla vehicle frame decoder: VIN, gear, speed, odometer, range, the 12 V
// battery, display and rails, and the gateway's pack energy class and birthday,
// into vehicleVitals; every frame it lets through also goes to the service
// alert matrices. It publishes no decoded values of its own.
#include <string>
#include <string_view>

#include "common/can_frame.h"
#include "tesla/tesla_state.h"

namespace twk {

// With framesMu held; takes the BMS lock only to read the platform and inside
// the VIN acceptance. Sent ("TX") and 29-bit frames are ignored.
void decodeTeslaVehicleVitalsFrameLocked(const CANFrame& frame);
void decodeTeslaVehicleVitalsFrameLocked(const CANFrame& frame, const TeslaDecodeContext& ctx);

// "STANDBY", "DRIVE", ... "VUZI" for 0..10, "STATE_%d" otherwise.
std::string bmsOperatingStateText(int code);

bool isLegacySXVehicleID(uint32_t id);  // dropped while the platform is "3Y"
bool isModel3YVehicleID(uint32_t id);   // dropped while the platform is "SX"

// The printable characters (32..126) of bytes 1 to the end, in order.
std::string asciiPayload(const FrameData& data);

}  // namespace twk
