#pragma once
// The Tesla service alert matrices: eight-byte frames whose low four bits of
// byte 0 select a page and whose bits 4..63 each stand for one alert. Active
// named alerts are kept in the decoded values under "Alerty / DTC" with the
// value 1 and the unit "active CAN"; a page's entries always equal the named
// bits set in its latest frame.
#include <cstdint>
#include <map>
#include <string_view>
#include <vector>

#include "common/can_frame.h"

namespace twk {

class DecodedValues;

inline constexpr std::string_view kTeslaAlertSection = "Alerty / DTC";
inline constexpr std::string_view kTeslaAlertUnit = "active CAN";

struct TeslaAlertDefinition {
  uint32_t FrameID;
  uint8_t Mux;  // page 0..15
  uint8_t Bit;  // 4..63, bit b mod 8 of byte b div 8
  std::string_view Name;
};

// Matrix frame identifier -> matrix name: 0x320 "BMS", 0x31E "CP", 0x3A4 "PCS",
// 0x340 "VCFRONT", 0x3C0 "VCRIGHT".
const std::map<uint32_t, std::string_view>& teslaAlertMatrixSources();
// The 419 named alert bits, by matrix, page and bit (VCRIGHT has none).
const std::vector<TeslaAlertDefinition>& teslaAlertDefinitions();
// The named bits of one page: bit -> name.
std::map<int, std::string_view> teslaSignalsForMatrix(uint32_t frameID, int page);
bool teslaAlertBitSet(const FrameData& data, int bit);

// With framesMu held: takes one matrix frame (received, standard 11-bit, at
// least 8 bytes) into the decoded values; false for any other frame.
bool decodeTeslaServiceAlertMatrixLocked(const CANFrame& frame);
bool decodeTeslaServiceAlertMatrixLocked(const CANFrame& frame, DecodedValues& values);

// The alerts page's explanation text in the Tesla workspace, by language index.
std::string_view teslaAlertsInfoText(int language);

}  // namespace twk
