/*
 * Turns a snapshot of rows into two texts, one JSON and one CSV, and stores them as a pair under a
 * shared base name. Saving derives that name from the creation time, moves to a numbered one if it
 * is taken, and then encodes and writes each text. The encoders touch no disk and keep the order
 * of the rows.
 */
#include "tesla/vitals_snapshot.h"

#include <nlohmann/json.hpp>

#include "common/csv.h"
#include "common/errorf.h"
#include "common/file_write.h"
#include "common/json_text.h"
#include "common/path_text.h"
#include "common/time_format.h"

namespace twk {
namespace {

using nlohmann::ordered_json;

// The flag, not an empty line, decides about the comma, so a first field that yields no text still
// keeps its column.
std::string record(std::initializer_list<std::string_view> fields) {
  std::string line;
  bool first = true;
  for (std::string_view f : fields) {
    if (!first) line += ',';
    first = false;
    line += csvField(f);
  }
  line += '\n';
  return line;
}

}  // namespace

std::string vitalsLanguageCode(int language) {
  switch (language) {
    case 1: return "en";
    case 2: return "de";
    case 3: return "ru";
    case 4: return "cs";
    default: return "pl";
  }
}

std::string vitalSnapshotName(TimePoint createdAt) {
  const CivilTime c = localCivilTime(createdAt);
  return fmt::format("VITALS_BASIC_{:04}{:02}{:02}_{:02}{:02}{:02}", c.year, c.month, c.day, c.hour, c.minute,
                     c.second);
}

std::string encodeVitalSnapshotJSON(const VitalSnapshot& s) {
  // Created as an array up front, so a snapshot without rows gives [] and not null.
  ordered_json items = ordered_json::array();
  for (const VitalItem& i : s.Items) {
    items.push_back({{"name", i.Name},
                     {"value", i.Value},
                     {"description", i.Description},
                     {"sourceTime", formatRFC3339Local(i.SourceTime)}});
  }
  const ordered_json j = {{"createdAt", formatRFC3339Local(s.CreatedAt)},
                          {"language", s.Language},
                          {"vehicle", s.Vehicle},
                          {"items", std::move(items)}};
  return dumpJSONEscapingMarkup(j, 2);
}

std::string encodeVitalSnapshotCSV(const VitalSnapshot& s) {
  std::string out = record({"snapshot_time", "parameter", "value", "description", "source_time"});
  // Formatted once and repeated on each row, so every CSV line carries the snapshot time by
  // itself.
  const std::string at = formatRFC3339Local(s.CreatedAt, Fraction::None);
  for (const VitalItem& i : s.Items) {
    out += record({at, i.Name, i.Value, i.Description, formatRFC3339Local(i.SourceTime)});
  }
  return out;
}

Result<std::string> saveVitalSnapshot(const std::filesystem::path& dir, const VitalSnapshot& s) {
  const std::string base = vitalSnapshotName(s.CreatedAt);
  std::string name = base;
  std::error_code ec;
  // One existing file of the pair is enough to reject a name, so neither is overwritten. With only
  // VITALS_BASIC_20240301_101500.csv present, both new files get the suffix "_2".
  for (int n = 2; std::filesystem::exists(dir / (name + ".json"), ec) || std::filesystem::exists(dir / (name + ".csv"), ec);
       ++n) {
    name = fmt::format("{}_{}", base, n);
  }
  Error failed;
  if (Error e = writeFileAtomic(dir / (name + ".json"), encodeVitalSnapshotJSON(s),
                                static_cast<std::filesystem::perms>(0644))) {
    failed = errorf("{}.json: {}", name, wrap(e));
  }
  // Attempted even when the JSON failed, so one failure doesn't cost both files; the JSON error is
  // then the one returned.
  if (Error e = writeFileAtomic(dir / (name + ".csv"), encodeVitalSnapshotCSV(s),
                                static_cast<std::filesystem::perms>(0666))) {
    if (!failed) failed = errorf("{}.csv: {}", name, wrap(e));
  }
  if (failed) return {"", failed};
  return {name, Error()};
}

}  // namespace twk
