/*
 * Settles which beginning-of-life (BOL) energy a battery report uses and keeps known values per
 * VIN in a JSON file. applyTeslaBOLRules drives it: a value already in the snapshot is checked and
 * remembered, otherwise a stored one is tried, and last an estimate from the pack configuration.
 * The file is read and rewritten whole, with bolFileMu held by the store and the guide code.
 * Failures to read or write it are swallowed, so a report goes on without a reference.
 */
#include "report/bol_references.h"

#include <fmt/format.h>

#include <cmath>
#include <system_error>

#include "services/folders.h"
#include "common/file_write.h"
#include "common/path_text.h"
#include "common/text.h"
#include "common/time_format.h"
#include "multibrand/json_form.h"
#include "report/bol_table.h"
#include "report/report_snapshot.h"
#include "tesla/bms_decoder.h"

namespace twk {
namespace fs = std::filesystem;

// Guards the reference file across a whole read, change and write. loadBatterySOHReferences and
// saveBatterySOHReferences do not take it themselves: their callers here already hold it, and a
// std::mutex must not be locked twice by one thread.
std::mutex bolFileMu;

namespace {

// Both ends are accepted, in kWh. The lower one also decides whether a nominal full reading is
// large enough to compare with.
constexpr double kBOLMin = 20.0;
constexpr double kBOLMax = 150.0;

bool inBOLWindow(double v) { return std::isfinite(v) && v >= kBOLMin && v <= kBOLMax; }

// Returns the first match in the object's own order. nlohmann::json sorts keys by default, so with
// both "VIN" and "vin" present "VIN" wins. The pointer is good only while the object lives
// unchanged.
const nlohmann::json* memberIgnoringCase(const nlohmann::json& object, std::string_view key) {
  for (auto it = object.begin(); it != object.end(); ++it) {
    if (equalsIgnoreCase(it.key(), key)) return &it.value();
  }
  return nullptr;
}

// Takes each field on its own: one that is missing or of the wrong type keeps its default, so
// "bol_kwh": "75" as a string is not read as a number.
BatterySOHReference referenceFromJSON(const nlohmann::json& j) {
  BatterySOHReference r;
  if (!j.is_object()) return r;
  if (const auto* v = memberIgnoringCase(j, "vin"); v && v->is_string()) r.VIN = v->get<std::string>();
  if (const auto* v = memberIgnoringCase(j, "bol_kwh"); v && v->is_number()) r.BOLKWh = v->get<double>();
  if (const auto* v = memberIgnoringCase(j, "source"); v && v->is_string()) r.Source = v->get<std::string>();
  if (const auto* v = memberIgnoringCase(j, "updated_at"); v && v->is_string()) {
    // An unreadable time reads as the zero time; the reference itself stays usable.
    if (auto [t, err] = parseRFC3339(v->get<std::string>()); !err) r.UpdatedAt = t;
  }
  return r;
}

void clearBOL(BatteryReportSnapshot& s) {
  s.BeginningOfLife = 0;
  s.HaveBeginningOfLife = false;
  s.BeginningOfLifeSource.clear();
  s.BeginningOfLifeEstimated = false;
}

void setBOL(BatteryReportSnapshot& s, double kWh, std::string source, bool estimated) {
  s.BeginningOfLife = kWh;
  s.HaveBeginningOfLife = true;
  s.BeginningOfLifeSource = std::move(source);
  s.BeginningOfLifeEstimated = estimated;
}

// Without an energy reading there is nothing to compare with, so the value stays.
void dropImplausibleBOL(BatteryReportSnapshot& s) {
  if (s.HaveBeginningOfLife && s.HaveEnergy && !isPlausibleBatteryBOL(s.BeginningOfLife, s.NominalFull)) clearBOL(s);
}

}  // namespace

std::string normalizeVINKey(std::string_view vin) { return toUpperAscii(trimSpace(vin)); }

fs::path batterySOHReferencePath() {
  if (batteryReportsDir.empty()) initFolders();
  return pathFromUtf8(batteryReportsDir) / kBOLReferenceFile;
}

BatterySOHReferences loadBatterySOHReferences(const fs::path& file) {
  auto [text, err] = readWholeFile(file);
  if (err) return {};
  return parseBatterySOHReferences(text);
}

BatterySOHReferences parseBatterySOHReferences(std::string_view text) {
  BatterySOHReferences refs;
  // With exceptions turned off, broken JSON comes back as a discarded value, which the next line
  // turns into an empty set.
  const nlohmann::json j = nlohmann::json::parse(text, nullptr, false);
  if (j.is_discarded() || !j.is_object()) return refs;
  for (auto it = j.begin(); it != j.end(); ++it) {
    if (!it.value().is_object()) continue;
    // Keys that differ only in ASCII case or outer spaces fall together, and the later one read
    // wins. The outer key decides the VIN; the inner "vin" is not compared with it.
    refs[normalizeVINKey(it.key())] = referenceFromJSON(it.value());
  }
  return refs;
}

std::string batterySOHReferencesJSON(const BatterySOHReferences& refs) {
  multibrand::OrderedJSON root = multibrand::OrderedJSON::object();
  for (const auto& [vin, r] : refs) {
    multibrand::OrderedJSON e;
    e["vin"] = r.VIN;
    e["bol_kwh"] = multibrand::numberJSON(r.BOLKWh);
    e["source"] = r.Source;
    e["updated_at"] = multibrand::timeJSON(r.UpdatedAt);
    root[vin] = std::move(e);
  }
  return multibrand::dumpJSON(root, 2);
}

Error saveBatterySOHReferences(const fs::path& file, const BatterySOHReferences& refs) {
  return writeFileAtomic(file, batterySOHReferencesJSON(refs));
}

BatterySOHReferences BOLFileStore::load() {
  std::lock_guard lock(bolFileMu);
  return loadBatterySOHReferences(file_);
}

// Load and save happen under one lock, so two threads storing different VINs cannot overwrite each
// other's entry. An older entry for the same VIN is replaced.
void BOLFileStore::store(const BatterySOHReference& entry) {
  std::lock_guard lock(bolFileMu);
  BatterySOHReferences refs = loadBatterySOHReferences(file_);
  refs[entry.VIN] = entry;
  // A reference that cannot be kept only costs the next report its BOL value.
  (void)saveBatterySOHReferences(file_, refs);
}

void rememberBatteryBOL(BOLStore& store, std::string_view vin, double bolKWh, std::string_view source, TimePoint now) {
  const std::string key = normalizeVINKey(vin);
  // A VIN that is not 17 characters after trimming, or a value outside 20 to 150 kWh, is dropped
  // without a word.
  if (key.size() != 17 || !inBOLWindow(bolKWh)) return;
  store.store(BatterySOHReference{key, bolKWh, std::string(source), now});
}

// A pack cannot hold more than it did when new: nominal 75 rules out a BOL of 72 but allows 75. A
// nominal below 20 counts as no usable reading, and then the window alone decides.
bool isPlausibleBatteryBOL(double bolKWh, double nominalFull) {
  return inBOLWindow(bolKWh) && (nominalFull < kBOLMin || nominalFull <= bolKWh);
}

// The tolerance is 1 kWh either way, ends included: a reference of 75 accepts 74 to 76.
bool bolMatchesReference(double bolKWh, double reference) {
  return bolKWh > 0 && reference > 0 && bolKWh >= reference - 1.0 && bolKWh <= reference + 1.0;
}

// No value means that no reference is known for this configuration, which callers must not treat
// as a mismatch.
std::optional<double> verifiedTeslaConfigBOL(const BatteryReportSnapshot& s) {
  if (!s.HaveReservedConfig0 || !equalsIgnoreCase(trimSpace(s.Platform), "3Y")) return std::nullopt;
  const auto it = teslaConfigBOLTable.find(s.ReservedConfig0);
  if (it == teslaConfigBOLTable.end()) return std::nullopt;
  return it->second;
}

std::optional<LegacyReference> legacyTeslaSXReferenceBOL(const BatteryReportSnapshot& s) {
  if (!equalsIgnoreCase(trimSpace(s.Platform), "SX") || !s.HaveLegacyPackConfig || !s.HaveEnergy) return std::nullopt;
  std::optional<int> parallel;
  // The count in the snapshot wins; the pack configuration table is asked only when there is none.
  if (s.HaveLegacyPackParallel) {
    parallel = s.LegacyPackParallel;
  } else if (const LegacyParallel p = legacySXParallelForPackConfig(s.LegacyPackConfig); p.found) {
    parallel = p.parallel;
  }
  if (!parallel) return std::nullopt;
  // The upper bound equals the value returned, so the reference can never lie below nominal full.
  // With 74 in parallel, nominal 80 gives 81.8, while nominal 75 gives nothing.
  if (*parallel == 86 && s.NominalFull >= 86.0 && s.NominalFull <= 98.4) {
    return LegacyReference{98.4, fmt::format("REFERENCJA LEGACY: PACK_CONFIG {} / 86P / 100", s.LegacyPackConfig)};
  }
  if (*parallel == 74 && s.NominalFull >= 78.5 && s.NominalFull <= 81.8) {
    return LegacyReference{81.8, fmt::format("REFERENCJA LEGACY: PACK_CONFIG {} / 74P / 90", s.LegacyPackConfig)};
  }
  return std::nullopt;
}

void applyStoredBatteryBOL(BatteryReportSnapshot& s, BOLStore& store) {
  if (s.HaveBeginningOfLife) return;
  const std::string key = normalizeVINKey(s.VIN);
  if (key.size() != 17) return;
  const BatterySOHReferences refs = store.load();
  const auto it = refs.find(key);
  if (it == refs.end()) return;
  const BatterySOHReference& r = it->second;
  if (!inBOLWindow(r.BOLKWh)) return;
  // A stored value below what the pack holds now cannot be its BOL, so the entry is passed over
  // but stays in the file.
  if (s.NominalFull >= kBOLMin && r.BOLKWh < s.NominalFull) return;
  const std::optional<double> verified = verifiedTeslaConfigBOL(s);
  // An entry whose source mentions 0x292 counts only when the configuration table has a value to
  // check it against.
  if (contains(toLowerAscii(r.Source), "0x292") && !verified) return;
  if (verified && !bolMatchesReference(r.BOLKWh, *verified)) return;
  setBOL(s, r.BOLKWh, trimSpace(r.Source).empty() ? std::string("reference file") : r.Source, false);
}

void applyEstimatedBatteryBOL(BatteryReportSnapshot& s) {
  // Written as a negated comparison so that a NaN nominal also stops here.
  if (s.HaveBeginningOfLife || !s.HaveEnergy || !(s.NominalFull >= kBOLMin)) return;
  // A table value below the present nominal full is not used. The legacy lookup after it needs
  // platform SX and this one 3Y, so at most one can supply the estimate.
  if (const std::optional<double> verified = verifiedTeslaConfigBOL(s);
      verified && inBOLWindow(*verified) && *verified >= s.NominalFull) {
    setBOL(s, *verified, fmt::format("REFERENCJA BMS: config {}", s.ReservedConfig0), true);
    return;
  }
  if (const std::optional<LegacyReference> legacy = legacyTeslaSXReferenceBOL(s)) {
    setBOL(s, legacy->kWh, legacy->source, true);
  }
}

// The order matters: the snapshot's value must pass the configuration and plausibility checks
// before it may be stored. For example, with a table value of 75, a snapshot value of 78 is
// cleared, and the stored entry gets its chance.
void applyTeslaBOLRules(BatteryReportSnapshot& s, BOLStore& store, TimePoint now) {
  if (s.HaveBeginningOfLife) {
    if (const std::optional<double> verified = verifiedTeslaConfigBOL(s);
        verified && !bolMatchesReference(s.BeginningOfLife, *verified)) {
      clearBOL(s);
    }
  }
  dropImplausibleBOL(s);
  // Only a value that came with the snapshot is remembered. Stored and estimated values are filled
  // in later and not written back, so an estimate does not turn into a stored reference here.
  if (s.HaveBeginningOfLife) {
    rememberBatteryBOL(store, s.VIN, s.BeginningOfLife, s.BeginningOfLifeSource, now);
  } else {
    applyStoredBatteryBOL(s, store);
  }
  // A stored value faces the same test, and failing it leaves room for the estimate.
  dropImplausibleBOL(s);
  if (!s.HaveBeginningOfLife) applyEstimatedBatteryBOL(s);
}

std::string batterySOHReferenceGuideText() {
  // The example shows a UTC time, as a user would type it.
  multibrand::OrderedJSON root = multibrand::OrderedJSON::object();
  multibrand::OrderedJSON e;
  e["vin"] = "5YJXEXAMPLE000001";
  // Zero lies outside the accepted window, so an example copied unchanged has no effect on a
  // report.
  e["bol_kwh"] = 0.0;
  e["source"] = "Tesla Battery Health / verified BMS value";
  e["updated_at"] = "2026-08-12T00:00:00Z";
  root["5YJXEXAMPLE000001"] = std::move(e);
  const std::string json = multibrand::dumpJSON(root, 2);

  std::string text;
  const auto line = [&](std::string_view l) {
    text.append(l);
    text += "\r\n";
  };
  line("Tarnwick Diagnostics - SOH / BOL references");
  line("");
  line("ENERGY SOH = Nominal Full Pack Energy Remaining / Beginning of Life Pack Energy x 100.");
  line("Since v0.5.56 the program does not infer BOL from marketed/nameplate capacity and does not round Nominal Full.");
  line("The ambiguous upper bits of passive CAN frame 0x292 are not treated as BOL.");
  line("For vehicles where a verified BOL is known from Tesla BMS Vitals / Toolbox / Battery Health, a per-VIN "
       "reference may be added to SOH_BOL_references.json.");
  line("Do not enter the marketed/nameplate pack size; use a verified BMS/service value.");
  line("");
  line("Example entry:");
  std::size_t start = 0;
  // Splits the JSON at line feeds so that its lines get the same CR LF ending as the rest. The
  // last piece has no line feed after it: it is written whole, and then the loop ends.
  while (start <= json.size()) {
    const std::size_t end = json.find('\n', start);
    line(std::string_view(json).substr(start, end == std::string::npos ? std::string::npos : end - start));
    if (end == std::string::npos) break;
    start = end + 1;
  }
  return text;
}

void ensureBatterySOHReferenceGuide(const fs::path& folder) {
  std::error_code ec;
  const fs::path file = folder / kBOLReferenceFile;
  {
    std::lock_guard lock(bolFileMu);
    // An existing file is left alone, since it may hold a user's entries. When its existence
    // cannot be determined, nothing is written either.
    if (!fs::exists(file, ec) && !ec) (void)saveBatterySOHReferences(file, {});
  }
  const fs::path guide = folder / kBOLReferenceGuideFile;
  ec.clear();
  // Here an error leads to a write, the reverse of the reference file, because a missing guide may
  // itself be reported as an error. A guide that is found is kept as it is.
  const fs::file_status st = fs::status(guide, ec);
  // The guide is a courtesy; a report never fails for want of it.
  if (ec || !fs::exists(st)) (void)writeFileAtomic(guide, batterySOHReferenceGuideText());
}

}  // namespace twk
