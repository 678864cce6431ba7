#pragma once
// Shared pieces of the simulated Teslas' frame encoding.
#include <cmath>
#include <cstdint>
#include <string_view>
#include <vector>

#include "common/can_frame.h"

namespace twk::sim {

// A value as the raw count of a field: value / scale, to the nearest count.
inline int64_t counts(double value, double scale) { return std::llround(value / scale); }

// Gear letter as the drive unit codes it: P 1, R 2, N 3, D 4.
int teslaGearCode(char gear);

// The three VIN part frames' data: byte 0 is the part's multiplexer value
// (first, first + 1, first + 2), then up to seven characters.
FrameData teslaVINPart(std::string_view vin, int part, uint8_t firstMux);

// One page of an alert matrix with the named alerts that are active set.
FrameData teslaAlertMatrixPage(uint32_t frameID, int page, const std::vector<std::string>& activeAlerts);
// The pages that carry named alerts (page 0 alone for a matrix without any).
std::vector<int> teslaAlertMatrixPages(uint32_t frameID);

}  // namespace twk::sim
