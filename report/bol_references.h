#pragma once
// Beginning-of-life (BOL) references of Tesla packs: the checks a BOL must
// pass, the per-VIN reference file "SOH_BOL_references.json" with its read-me,
// and the reference values used when no BOL was read.
#include <filesystem>
#include <map>
#include <mutex>
#include <optional>
#include <string>
#include <string_view>

#include "common/clock.h"

namespace twk {

struct BatteryReportSnapshot;

struct BatterySOHReference {
  std::string VIN;
  double BOLKWh = 0;
  std::string Source;
  TimePoint UpdatedAt{};
};

// Normalised VIN -> entry.
using BatterySOHReferences = std::map<std::string, BatterySOHReference>;

// Where the captures read remembered BOL values and store new ones. A capture
// is handed one: the report's final capture the file store, every other
// capture (readiness checks, previews) a read-only one.
class BOLStore {
 public:
  virtual ~BOLStore() = default;
  virtual BatterySOHReferences load() = 0;
  // Sets one entry, replacing an earlier one of the same VIN.
  virtual void store(const BatterySOHReference& entry) = 0;
};

// The reference file. The read, change and write of one store() never
// interleave with another's in this process (`bolFileMu`), and the file is
// replaced whole.
class BOLFileStore : public BOLStore {
 public:
  explicit BOLFileStore(std::filesystem::path file) : file_(std::move(file)) {}
  BatterySOHReferences load() override;
  void store(const BatterySOHReference& entry) override;
  const std::filesystem::path& file() const { return file_; }

 private:
  std::filesystem::path file_;
};

// Reads through another store and never writes.
class ReadOnlyBOLStore : public BOLStore {
 public:
  explicit ReadOnlyBOLStore(BOLStore& base) : base_(base) {}
  BatterySOHReferences load() override { return base_.load(); }
  void store(const BatterySOHReference&) override {}

 private:
  BOLStore& base_;
};

extern std::mutex bolFileMu;

// Surrounding blanks removed, upper case.
std::string normalizeVINKey(std::string_view vin);

// The reference file in the Battery Reports folder (the folders are set up first when needed).
std::filesystem::path batterySOHReferencePath();
// A missing, unreadable or malformed file gives an empty map.
BatterySOHReferences loadBatterySOHReferences(const std::filesystem::path& file);
// The map of a file's text; text that is not such a JSON object gives an empty map.
BatterySOHReferences parseBatterySOHReferences(std::string_view text);
// The whole map, indented by two spaces, members in ascending order; errors ignored.
void saveBatterySOHReferences(const std::filesystem::path& file, const BatterySOHReferences& refs);
// The file's text for a map.
std::string batterySOHReferencesJSON(const BatterySOHReferences& refs);

// Stores the VIN's entry when the VIN has 17 characters and the BOL lies in 20..150 kWh.
void rememberBatteryBOL(BOLStore& store, std::string_view vin, double bolKWh, std::string_view source, TimePoint now);
// Fills a missing BOL from the store when the stored value passes the checks.
void applyStoredBatteryBOL(BatteryReportSnapshot& s, BOLStore& store);

bool isPlausibleBatteryBOL(double bolKWh, double nominalFull);
bool bolMatchesReference(double bolKWh, double reference);
std::optional<double> verifiedTeslaConfigBOL(const BatteryReportSnapshot& s);
struct LegacyReference {
  double kWh = 0;
  std::string source;
};
std::optional<LegacyReference> legacyTeslaSXReferenceBOL(const BatteryReportSnapshot& s);
// Gives a snapshot without BOL a reference value, marked estimated.
void applyEstimatedBatteryBOL(BatteryReportSnapshot& s);

// The whole BOL order of the Tesla capture: verified check, plausibility,
// remember or apply the stored value, plausibility again, estimate.
void applyTeslaBOLRules(BatteryReportSnapshot& s, BOLStore& store, TimePoint now);

// Creates the reference file (an empty object) and its read-me in folder when missing.
void ensureBatterySOHReferenceGuide(const std::filesystem::path& folder);
// The read-me's text.
std::string batterySOHReferenceGuideText();

inline constexpr std::string_view kBOLReferenceFile = "SOH_BOL_references.json";
inline constexpr std::string_view kBOLReferenceGuideFile = "SOH_BOL_references_README.txt";

}  // namespace twk
