/*
 * Observe takes the exclusive lock, counts the frame, adds it to the per-identifier statistics
 * and, if it was received, searches it for a VIN and matches it against the compiled profile
 * signals. Decoded values land in the snapshot first; pack power and temperature extremes are then
 * derived from them. Sent frames end after the statistics and change no battery value. Methods
 * ending in Locked rely on the caller holding mu, while Profile and DiscoveryReport take it shared
 * and return copies.
 */
#include "multibrand/renault_zoe.h"

#include <fmt/format.h>

#include <algorithm>
#include <charconv>
#include <chrono>
#include <cmath>
#include <cstdlib>
#include <mutex>
#include <utility>

#include "common/errorf.h"
#include "common/text.h"
#include "common/time_difference.h"
#include "multibrand/decode_support.h"

namespace twk::multibrand {
namespace {

const char* kDataSource = "CAN/J2534 + identyfikacja OBD UDS 0x22";
const char* kMethodology =
    "Odczyt OBD/J2534: transport wykonuje wyłącznie zweryfikowane odczyty LBC 0x21 (Phase 1) / UDS 0x22 (Phase 2). "
    "Parametry baterii są publikowane tylko po poprawnym zdekodowaniu zweryfikowanej odpowiedzi.";

// Every source text written by refreshDerivedValuesLocked must begin with this prefix. Without the
// match a derived value would pass for a measured one and never be recalculated.
const char* kCalculatedPrefix = "calculated:";

const std::vector<std::string> kDiscoveryNotes = {
    "Profil dekodera nie definiuje ramek TX. Pakiet może zawierać krótkie zapytania identyfikacyjne UDS 0x22 "
    "wysłane przez warstwę OBD.",
    "Nie są wysyłane: zmiana sesji, kasowanie DTC, SecurityAccess ani sterowanie elementami auta.",
    "Brak parametru oznacza n/a; program nie tworzy wartości zastępczych.",
    "Mapę sygnałów należy zatwierdzać przez porównanie z diagnostyką Renault/OEM i powtarzalnym testem na pojeździe.",
};

std::string orDefault(const std::string& text, const char* fallback) {
  // Text of nothing but whitespace counts as missing; other text is returned untrimmed.
  return trimSpace(text).empty() ? std::string(fallback) : text;
}

StartingTexts renaultTexts(const DecoderProfile& profile) {
  StartingTexts t;
  t.Brand = BrandRenault;
  t.Model = orDefault(profile.Model, "Renault Zoe");
  t.Platform = orDefault(profile.Platform, "Renault Zoe — profil odkrywczy");
  t.DataSource = kDataSource;
  t.Methodology = kMethodology;
  t.LivePlatform = t.Platform;
  t.PassiveOnly = true;
  return t;
}

// Tells whether a derived value may be written: the field is empty or holds an earlier derived
// value. A value decoded from a profile signal is therefore left alone.
bool isCalculatedOrAbsent(const NumberValue& v) { return !v.Valid || startsWith(v.Source, kCalculatedPrefix); }

// VIN characters: digits and capitals without I, O and Q.
bool isVINChar(uint8_t c) { return (c >= '0' && c <= '9') || (c >= 'A' && c <= 'Z' && c != 'I' && c != 'O' && c != 'Q'); }

}  // namespace

std::string shortestG(double v) {
  // Negative zero also compares equal to 0, so it prints without a sign.
  if (v == 0) return "0";
  if (!std::isfinite(v)) return fmt::format("{}", v);
  // The shortest round-trip digits, in exponent form.
  char buffer[64];
  const auto end = std::to_chars(buffer, buffer + sizeof buffer, v, std::chars_format::scientific).ptr;
  const std::string e(buffer, end);
  const std::size_t at = e.find('e');
  const int exponent = std::atoi(e.c_str() + at + 1);
  if (exponent < -4 || exponent >= 6) return e;
  std::string digits = e.substr(0, at);
  digits.erase(std::remove(digits.begin(), digits.end(), '.'), digits.end());
  if (!digits.empty() && digits[0] == '-') digits.erase(0, 1);
  // Decimals are the significant digits less those before the point. 0.00025 is 2.5e-04, digits
  // "25", so 2 - 1 + 4 = 5 decimals; 1500 is 1.5e+03, which gives -2 and is held at 0. The minus
  // sign was removed above because it would count as a digit.
  const int decimals = std::max(0, static_cast<int>(digits.size()) - 1 - exponent);
  return fmt::format("{:.{}f}", v, decimals);
}

// Replacing an entry keeps its index and so its place; only an appended entry calls for a new
// sort.
std::vector<IndexedNumber> upsertIndexed(std::vector<IndexedNumber> list, IndexedNumber entry) {
  for (IndexedNumber& e : list) {
    if (e.Index == entry.Index) {
      e = std::move(entry);
      return list;
    }
  }
  list.push_back(std::move(entry));
  sortByIndex(list);
  return list;
}

Result<std::shared_ptr<RenaultZoeDecoder>> NewRenaultZoeDecoder(const DecoderProfile& profile) {
  if (profile.Brand != BrandRenault) {
    return {nullptr, errorf("Renault Zoe profile has incompatible brand {}", quotedText(profile.Brand))};
  }
  if (!profile.PassiveOnly) return {nullptr, Error("Renault Zoe profile must remain passive_only")};
  auto [compiled, err] = compileProfile(profile);
  if (err) return {nullptr, err};
  // The constructor is private and open to this function as a friend, which std::make_shared is
  // not, hence the plain new.
  std::shared_ptr<RenaultZoeDecoder> d(new RenaultZoeDecoder(profile, std::move(compiled)));
  d->Reset();
  return {std::move(d), {}};
}

// The base class is initialised before the members, so renaultTexts reads p before it is moved
// into profile.
RenaultZoeDecoder::RenaultZoeDecoder(DecoderProfile p, std::vector<compiledSignal> c)
    : BrandDecoder(renaultTexts(p)), profile(std::move(p)), compiled(std::move(c)) {}

// Clears what was gathered from frames but keeps the profile and its compiled signals. With
// vinHits empty, a VIN must again be seen twice.
void RenaultZoeDecoder::resetExtrasLocked() {
  stats.clear();
  vinBuffers.clear();
  vinHits.clear();
  first = last = TimePoint{};
  frames = 0;
}

DecoderProfile RenaultZoeDecoder::Profile() const {
  std::shared_lock lock(mu);
  return profile;
}

void RenaultZoeDecoder::Observe(const FrameView& given) {
  std::unique_lock lock(mu);
  FrameView frame = given;
  // A frame without a time gets the current one, because a zero time in first would mean that no
  // frame has arrived yet.
  if (isZeroTime(frame.Time)) frame.Time = now();
  const TimePoint t = frame.Time;
  if (isZeroTime(first)) first = t;
  last = t;
  frames += 1;
  stats.observe(frame);
  observeVINLocked(frame, t);
  // Sent frames are already in frames and stats here, but the snapshot counters take them in only
  // when the next received frame arrives.
  if (frame.Direction.isTXAnyCase()) return;
  // The loop runs through all signals without stopping at a match, since several signals may share
  // one identifier. An unset Extended or a blank Direction places no condition on the frame.
  for (const compiledSignal& signal : compiled) {
    if (signal.id != frame.ID) continue;
    if (signal.def.Extended && *signal.def.Extended != frame.Extended) continue;
    const std::string_view direction = trimSpace(signal.def.Direction);
    if (!direction.empty() && !equalsIgnoreCase(direction, frame.Direction.text())) continue;
    if (const auto v = decodeSignalValue(signal, frame.Data)) applySignalLocked(signal, *v, t);
  }
  snapshot.CreatedAt = t;
  snapshot.ObservedFrames = frames;
  snapshot.UniqueCANIDs = static_cast<int32_t>(stats.trackedIDs());
  // Runs after the loop so that a voltage and a current carried by the same frame are multiplied
  // together, not one new value with one old.
  refreshDerivedValuesLocked(t);
  changedLocked();
}

// Joins the VIN characters of one identifier's frames into a rolling text and looks for
// 17-character windows starting with "VF1". A window is accepted on its second sighting, which
// filters out chance matches.
void RenaultZoeDecoder::observeVINLocked(const FrameView& frame, TimePoint t) {
  if (frame.Direction.isTXAnyCase() || frame.Data.empty()) return;
  std::string kept;
  // Other bytes are dropped, so a transport counter such as 0x21 between two pieces of text does
  // not break the VIN apart.
  for (uint8_t c : frame.Data) {
    if (isVINChar(c)) kept += static_cast<char>(c);
  }
  if (kept.empty()) return;
  auto it = vinBuffers.find(frame.ID);
  if (it == vinBuffers.end()) {
    // Identifiers beyond the tracking limit are not searched.
    if (vinBuffers.size() >= FrameStatsTable::MaxTrackedIDs) return;
    it = vinBuffers.emplace(frame.ID, std::string()).first;
  }
  std::string& buffer = it->second;
  std::size_t oldLength = buffer.size();
  buffer += kept;
  if (buffer.size() > MaxVINBufferChars) {
    const std::size_t cut = buffer.size() - MaxVINBufferChars;
    buffer.erase(0, cut);
    // The old length shrinks with the text cut from the front. With 126 old and 8 new characters,
    // 6 are cut and 120 old ones remain.
    oldLength = oldLength > cut ? oldLength - cut : 0;
  }
  for (std::size_t i = 0; i + 17 <= buffer.size(); ++i) {
    // Without this skip, a VIN resting in the buffer would be counted again with each later frame
    // and confirm itself. With 20 old and 8 new characters, starts 0 to 3 are skipped and 4 to 11
    // are examined.
    if (i + 17 <= oldLength) continue;  // seen whole before this frame
    if (buffer.compare(i, 3, "VF1") != 0) continue;
    std::string window = buffer.substr(i, 17);
    auto hit = vinHits.find(window);
    if (hit == vinHits.end()) {
      // A full table takes no new candidates but goes on counting those it has.
      if (vinHits.size() >= MaxVINCandidates) continue;
      hit = vinHits.emplace(std::move(window), 0).first;
    }
    // Hits are shared by all identifiers, so the two sightings may come from different ones; the
    // source names the latest.
    if (++hit->second >= 2) {
      snapshot.VIN = textValue(hit->first, fmt::format("passive ASCII candidate / CAN 0x{:X}", frame.ID), t);
    }
  }
}

// Stores one decoded value in the snapshot field named by the signal's target, compared without
// case or outer spaces. A value outside the field's range is dropped and the previous one stays,
// with its old time.
void RenaultZoeDecoder::applySignalLocked(const compiledSignal& signal, double v, TimePoint t) {
  const SignalDefinition& def = signal.def;
  const std::string source = fmt::format("profile {} / CAN {}", profile.ProfileID, def.FrameID);
  const std::string target = toLowerAscii(trimSpace(def.Target));
  BatterySnapshot& s = snapshot;
  auto number = [&](NumberValue& field, bool accepted) {
    if (accepted) field = numberValue(v, def.Unit, source, t);
  };
  auto text = [&](TextValue& field) { field = textValue(shortestG(withoutNegativeZero(v)), source, t); };
  auto indexed = [&](std::vector<IndexedNumber>& list, bool accepted, const char* defaultUnit) {
    // Indexes are 1-based, so an entry with index 0 or below is ignored.
    if (!accepted || def.Index < 1) return;
    const std::string unit = trimSpace(def.Unit).empty() ? std::string(defaultUnit) : def.Unit;
    list = upsertIndexed(std::move(list), indexedNumber(def.Index, v, unit, source, t));
  };
  if (target == "soc") return number(s.SOC, inClosed(v, 0, 100));
  if (target == "soh") return number(s.SOH, inClosed(v, 0, 100));
  if (target == "pack_voltage") return number(s.PackVoltage, v >= 0 && v < 1000);
  if (target == "pack_current") return number(s.PackCurrent, inOpen(v, -2000, 2000));
  if (target == "pack_power") return number(s.PackPower, true);
  if (target == "nominal_energy") return number(s.NominalEnergy, inOpen(v, 0, 250));
  if (target == "bol_energy") return number(s.BeginningOfLife, inOpen(v, 0, 250));
  if (target == "remaining_energy") return number(s.RemainingEnergy, v >= 0 && v < 250);
  if (target == "charge_limit") return number(s.ChargeLimit, true);
  if (target == "discharge_limit") return number(s.DischargeLimit, true);
  if (target == "regen_limit") return number(s.RegenLimit, true);
  if (target == "isolation_mohm") return number(s.IsolationMOhm, v >= 0);
  if (target == "min_temperature") return number(s.MinTemperature, inOpen(v, -80, 150));
  if (target == "max_temperature") return number(s.MaxTemperature, inOpen(v, -80, 150));
  if (target == "odometer_km") return number(s.OdometerKM, v >= 0 && v < 3'000'000);
  if (target == "contactor_state") {
    // Truncated toward zero; values beyond the 32-bit range are held at its ends.
    const double clamped = std::clamp(v, -2147483648.0, 2147483647.0);
    s.ContactorState = IntegerValue{static_cast<int32_t>(clamped), true, source, t};
    return;
  }
  if (target == "hv_status") return text(s.HVStatus);
  if (target == "hvil") return text(s.HVIL);
  if (target == "bms_state") return text(s.BMSState);
  if (target == "cell_voltage") return indexed(s.CellVoltages, inClosed(v, 1, 5.5), "V");
  if (target == "temperature") return indexed(s.Temperatures, inOpen(v, -80, 150), "°C");
  // An unrecognised target is kept under the signal's name, or under the lower-case target if the
  // name is blank. Two signals with the same name overwrite each other.
  const std::string name(trimSpace(def.Name));
  s.ManufacturerValues[name.empty() ? target : name] = numberValue(v, def.Unit, source, t);
}

void RenaultZoeDecoder::refreshDerivedValuesLocked(TimePoint t) {
  BatterySnapshot& s = snapshot;
  // Power needs both inputs: 360 V and 100 A give 36 kW, and a negative current gives negative
  // power.
  if (s.PackVoltage.Valid && s.PackCurrent.Valid && isCalculatedOrAbsent(s.PackPower)) {
    s.PackPower = numberValue(s.PackVoltage.Value * s.PackCurrent.Value / 1000, "kW", "calculated: voltage × current", t);
  }
  const ListExtremes x = listExtremes(s.Temperatures);
  if (x.count == 0) return;
  auto unitOf = [](const IndexedNumber& e) { return trimSpace(e.Unit).empty() ? std::string("°C") : e.Unit; };
  if (isCalculatedOrAbsent(s.MinTemperature)) {
    s.MinTemperature =
        numberValue(x.lowest.Value, unitOf(x.lowest), "calculated: minimum of verified temperature sensors", t);
  }
  if (isCalculatedOrAbsent(s.MaxTemperature)) {
    s.MaxTemperature =
        numberValue(x.highest.Value, unitOf(x.highest), "calculated: maximum of verified temperature sensors", t);
  }
}

// The method hides the type of the same name inside the class, hence the struct keyword here and
// the multibrand:: qualifier below.
struct DiscoveryReport RenaultZoeDecoder::DiscoveryReport() const {
  std::shared_lock lock(mu);
  multibrand::DiscoveryReport r;
  r.CreatedAt = now();
  r.ProfileID = profile.ProfileID;
  r.DisplayName = profile.Platform;
  r.PassiveOnly = true;
  r.FrameCount = frames;
  r.UniqueCANIDs = static_cast<int32_t>(stats.trackedIDs());
  r.UntrackedFrames = stats.untrackedFrames();
  r.FirstFrame = first;
  r.LastFrame = last;
  // last is the time of the latest arrival, not the highest time, so it can precede first; the
  // duration then stays 0.
  if (!isZeroTime(first) && !isZeroTime(last) && last > first) {
    r.Duration = timeBetween(first, last).count();  // frames centuries apart stop at the end of 64 bits
  }
  if (snapshot.VIN.Valid) {
    r.VINCandidate = snapshot.VIN.Value;
    r.VINCandidateSource = snapshot.VIN.Source;
  }
  r.Stats = stats.sorted();
  r.Notes = kDiscoveryNotes;
  return r;
}

}  // namespace twk::multibrand
