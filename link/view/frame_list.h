#pragma once
// The CAN recorder page's frame list and its counter line. Window thread only.
#include <cstddef>
#include <cstdint>
#include <vector>

#include "common/can_frame.h"

namespace twk {

// The rows the frame list keeps; older rows are dropped from the top.
constexpr std::size_t kFrameListRowLimit = 1500;

// The frames of a drained batch that pass the filter go to the list, which
// keeps its newest rows; the counter line shows the store and the values.
void appendToFrameList(const std::vector<CANFrame>& batch, std::size_t stored, std::size_t values);

// Rebuilds the frame list from the store while its page is shown.
void refreshFrameListFromStored();

// The page's line for the frames the full receive queue dropped in this
// session, in the interface language; empty while none was lost.
void showFrameLossLine(uint64_t lost);

}  // namespace twk
