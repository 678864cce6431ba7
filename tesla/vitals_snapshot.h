#pragma once
// A saved VITALS snapshot: the rows shown, as one JSON file and one CSV file
// in the Snapshots folder, "VITALS_BASIC_" and the local time YYYYMMDD_HHMMSS.
#include <filesystem>
#include <string>
#include <vector>

#include "common/clock.h"
#include "common/error.h"
#include "common/vital_item.h"

namespace twk {

struct VitalSnapshot {
  TimePoint CreatedAt{};
  std::string Language;  // "pl", "en", "de", "ru" or "cs"
  std::string Vehicle;
  std::vector<VitalItem> Items;
};

// "en" for 1, "de" for 2, "ru" for 3, "cs" for 4, "pl" for anything else.
std::string vitalsLanguageCode(int language);
// "VITALS_BASIC_20240301_101500".
std::string vitalSnapshotName(TimePoint createdAt);

// Indented by two spaces, keys in field order, <, > and & escaped, no final line break.
std::string encodeVitalSnapshotJSON(const VitalSnapshot& s);
std::string encodeVitalSnapshotCSV(const VitalSnapshot& s);

// Writes both files in dir, each to a temporary name and then renamed; a
// pair already there for the same second makes this one "_2", "_3", ...
// The name without extension, or the first error (a file that failed is not there).
Result<std::string> saveVitalSnapshot(const std::filesystem::path& dir, const VitalSnapshot& s);

}  // namespace twk
