/*
 * Writes the valid readings of a battery snapshot into the decoded-value table as rows of one
 * section, under Polish names. The periodic entry point compares the decoder's revision and the
 * table's identity and removal count with those of its last copy, and fetches and writes a
 * snapshot only when one of them differs. The table and the record of that last copy are shared
 * state under framesMu, which the caller must already hold.
 */
#include "vehicle/brand_views.h"

#include "common/errorf.h"
#include "link/decoded_values.h"
#include "vehicle/brand_snapshots.h"
#include "vehicle/vehicle_profile.h"

namespace twk {
namespace {

using multibrand::BatterySnapshot;
using multibrand::NumberValue;

constexpr const char* kSection = "Bateria HV";

struct NumberRow {
  NumberValue BatterySnapshot::*field;
  const char* name;
};

constexpr NumberRow kNumberRows[] = {
    {&BatterySnapshot::SOC, "SOC"},
    {&BatterySnapshot::SOH, "SOH"},
    {&BatterySnapshot::PackVoltage, "Napięcie pakietu"},
    {&BatterySnapshot::PackCurrent, "Prąd pakietu"},
    {&BatterySnapshot::PackPower, "Moc pakietu"},
    {&BatterySnapshot::NominalEnergy, "Energia nominalna"},
    {&BatterySnapshot::BeginningOfLife, "Energia BOL"},
    {&BatterySnapshot::RemainingEnergy, "Energia pozostała"},
    {&BatterySnapshot::ChargeLimit, "Limit ładowania"},
    {&BatterySnapshot::DischargeLimit, "Limit rozładowania"},
    {&BatterySnapshot::RegenLimit, "Limit rekuperacji"},
    {&BatterySnapshot::IsolationMOhm, "Rezystancja izolacji"},
    {&BatterySnapshot::MinTemperature, "Temperatura minimalna pakietu"},
    {&BatterySnapshot::MaxTemperature, "Temperatura maksymalna pakietu"},
};

TimePoint timeOr(TimePoint t, TimePoint fallback) { return isZeroTime(t) ? fallback : t; }

void put(DecodedValues& out, std::string name, double value, const std::string& unit, TimePoint t) {
  out.set(DecodedValue{kSection, std::move(name), value, unit, t});
}

// The number in a row's name is the entry's own Index, not its place in the list, so gaps in the
// numbering stay visible: Index 7 gives "Napięcie grupy 007". Invalid entries and those with an
// Index below 1 give no row.
void putList(DecodedValues& out, const std::vector<multibrand::IndexedNumber>& list, const char* pattern,
             TimePoint now) {
  for (const auto& e : list) {
    if (!e.Valid || e.Index <= 0) continue;
    put(out, fmt::format(fmt::runtime(pattern), e.Index), e.Value, e.Unit, timeOr(e.UpdatedAt, now));
  }
}

}  // namespace

// A value that is not valid is skipped, not deleted: a row written earlier under that name is left
// as it was.
void writeBrandDecodedValues(const BatterySnapshot& s, TimePoint now, DecodedValues& out) {
  for (const NumberRow& row : kNumberRows) {
    const NumberValue& v = s.*row.field;
    if (v.Valid) put(out, row.name, v.Value, v.Unit, timeOr(v.UpdatedAt, now));
  }
  if (s.ContactorState.Valid) {
    put(out, "Kod stanu styczników", static_cast<double>(s.ContactorState.Value), "code",
        timeOr(s.ContactorState.UpdatedAt, now));
  }
  putList(out, s.CellVoltages, "Napięcie grupy {:03d}", now);
  putList(out, s.Temperatures, "Temperatura czujnika {:03d}", now);
  for (const auto& [key, v] : s.ManufacturerValues) {
    if (v.Valid) put(out, key, v.Value, v.Unit, timeOr(v.UpdatedAt, now));
  }
}

namespace {

// What the last copy was made from (framesMu): copying the whole snapshot on
// every drain cost about a hundred allocations a tick while it stood still.
struct CopiedSnapshot {
  uint64_t revision = 0;
  uint64_t storeID = 0, removals = 0;
  bool made = false;
};
CopiedSnapshot copied;  // guarded by framesMu

}  // namespace

void syncRenaultDecodedValuesLocked(TimePoint now) {
  if (!isNonTeslaBatteryProfile()) return;
  // Read before the copy: a change that lands in between is copied again next time.
  const uint64_t revision = currentUniversalSnapshotRevision();
  // Revision 0 marks a decoder without a revision, so nothing proves the snapshot unchanged and it
  // is copied each time. A replaced table or removed rows also force a copy at an equal revision,
  // since the missing rows would not come back otherwise.
  if (copied.made && revision != 0 && copied.revision == revision && copied.storeID == decodedValues.storeID() &&
      copied.removals == decodedValues.removals()) {
    return;
  }
  writeBrandDecodedValues(currentUniversalSnapshot(), now, decodedValues);
  copied = {revision, decodedValues.storeID(), decodedValues.removals(), true};
}

}  // namespace twk
