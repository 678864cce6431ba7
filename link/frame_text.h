#pragma once
// Texts of CAN frames: the row of the CAN recorder list, the identifier
// filter typed above it, and the records of the CAN frame CSV file.
#include <cstdint>
#include <filesystem>
#include <optional>
#include <span>
#include <string>
#include <string_view>

#include "common/can_frame.h"
#include "common/clock.h"

namespace twk {

// The identifier typed in the filter field, nothing when empty or unreadable.
std::optional<uint32_t> parseHexFilter(std::string_view text);
// A frame matches when its identifier equals the filter (the extended flag is not compared).
inline bool matchesFrameFilter(const CANFrame& f, const std::optional<uint32_t>& filter) {
  return !filter || f.ID == *filter;
}

// One row of the CAN frame list.
std::string formatFrame(const CANFrame& frame);

// The CAN frame CSV file: the header record and one record per frame, each
// ending in a line feed.
std::string frameCSVHeader();
std::string frameCSVRecord(const CANFrame& frame);
std::string framesCSV(std::span<const CANFrame> frames);

// "CAN_yyyyMMdd_HHmmss.csv" for the local time of t.
std::string frameCSVFileName(TimePoint t);
// The file name in the folder, or, when a file of that name exists, the first
// free one of "<stem>_2<ext>", "<stem>_3<ext>", ...: a save never overwrites.
std::filesystem::path freeFilePath(const std::filesystem::path& folder, const std::string& fileName);

}  // namespace twk
