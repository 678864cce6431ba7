/*
 * Copies decoder readings into one flat report snapshot, with one path for Tesla and a shared one
 * for the other brands that switches on a few Renault differences. As a rule a number is taken
 * only when its source marks it present and it is finite, and its Have flag is set with it; a
 * rejected reading leaves the field at its default. Group flags such as HaveEnergy and HaveLimits
 * are derived from the single ones and so must come after them. Cell voltages pass through
 * GroupTable, which also finds the lowest, the highest and their difference.
 */
#include "report/report_capture.h"

#include <algorithm>
#include <cctype>
#include <chrono>
#include <cmath>
#include <limits>

#include "common/text.h"
#include "link/decoded_value_rules.h"
#include "multibrand/temperature_range.h"
#include "report/bol_references.h"

namespace twk {
namespace {

using multibrand::NumberValue;

// The divisor is miles per kilometre, so this is about 1.609344: 100 miles become about 160.93 km.
constexpr double kKmPerMile = 1.0 / 0.62137119223733;

bool finite(double v) { return std::isfinite(v); }
// A brand value counts only when marked valid and finite.
bool usable(const NumberValue& v) { return v.Valid && finite(v.Value); }

std::string trimmed(std::string_view s) { return std::string(trimSpace(s)); }

// The unit names miles when one of its words is mi, mile or miles and none is km.
bool unitIsMiles(std::string_view unit) {
  // Whole words are compared, so "min" is not taken for "mi". "mi/h" splits into "mi" and "h" and
  // counts as miles, while "km/mi" holds both units and does not.
  bool miles = false, km = false;
  std::string word;
  const auto flush = [&] {
    if (word == "mi" || word == "mile" || word == "miles") miles = true;
    if (word == "km") km = true;
    word.clear();
  };
  for (char c : toLowerAscii(trimSpace(unit))) {
    if (std::isalpha(static_cast<unsigned char>(c))) {
      word += c;
    } else {
      flush();
    }
  }
  // The last word has no separator after it, so without this call a plain "mi" would never be
  // compared.
  flush();
  return miles && !km;
}

// Group voltages by index: the last accepted reading of an index wins, and
// each index counts once.
struct GroupTable {
  // Must stay declared before valid: members are initialised in declaration order, and valid takes
  // its length from volts.size().
  std::vector<double> volts;
  std::vector<bool> valid;

  explicit GroupTable(int count) : volts(static_cast<std::size_t>(count), 0.0), valid(volts.size(), false) {}

  // Takes an index counted from 0 and does not check it; both callers keep it below the table's
  // size.
  void put(int index0, double v) {
    volts[static_cast<std::size_t>(index0)] = v;
    valid[static_cast<std::size_t>(index0)] = true;
  }

  // Groups without an accepted reading stay in GroupVoltages as 0 V but do not count as valid.
  // With 3.9, none, 3.7 and 3.7 V the result is GroupCount 4, ValidGroupCount 3, MinGroup 3,
  // MaxGroup 1 and DeltaV 0.2. ValidGroupCount is added to, not reset, so the snapshot must be one
  // that has not been through here before.
  void writeTo(BatteryReportSnapshot& s) const {
    s.GroupVoltages = volts;
    s.GroupCount = static_cast<int32_t>(volts.size());
    // Starting the maximum at 0 works because the callers accept no voltage below 1.0 V, so the
    // first valid group replaces both start values.
    double minV = std::numeric_limits<double>::max(), maxV = 0;
    for (std::size_t i = 0; i < volts.size(); ++i) {
      if (!valid[i]) continue;
      ++s.ValidGroupCount;
      // Only a strictly lower or higher voltage replaces: on equal voltages the lowest group number wins.
      if (volts[i] < minV) {
        minV = volts[i];
        s.MinGroup = static_cast<int32_t>(i + 1);
      }
      if (volts[i] > maxV) {
        maxV = volts[i];
        s.MaxGroup = static_cast<int32_t>(i + 1);
      }
    }
    // With no valid group minV still holds its huge start value, which must not reach the report.
    if (s.ValidGroupCount > 0) {
      s.MinGroupV = minV;
      s.MaxGroupV = maxV;
      s.DeltaV = maxV - minV;
    }
  }
};

// A recognised car type wins; the platform only gives a broader name when the type is unknown. The
// comparison is case-sensitive, so "s" falls through to the platform.
std::string teslaVehicleName(std::string_view carType, std::string_view platform) {
  const std::string_view type = trimSpace(carType);
  if (type == "3") return "Tesla Model 3";
  if (type == "S") return "Tesla Model S";
  if (type == "X") return "Tesla Model X";
  if (type == "Y") return "Tesla Model Y";
  if (platform == "SX") return "Tesla Legacy S/X";
  if (platform == "3Y") return "Tesla 3/Y";
  return "Tesla - nierozpoznany model";
}

enum class BrandKind { Universal, Renault };

// Shared by all brands except Tesla. Renault differs in its fallback names, trimming, voltage
// limits, alert texts and time, so a change here has to be checked for both kinds.
BatteryReportSnapshot captureBrand(const multibrand::BatterySnapshot& b, const ReportCaptureContext& ctx,
                                   BrandKind kind) {
  const bool renault = kind == BrandKind::Renault;
  BatteryReportSnapshot s;
  // Renault reports carry the capture time even when the record has its own; the others use the
  // record's time unless it is unset.
  s.CreatedAt = (!renault && !isZeroTime(b.CreatedAt)) ? b.CreatedAt : ctx.now;
  s.Language = ctx.language;
  s.Brand = renault ? std::string("Renault") : b.Brand;
  s.Vehicle = trimmed(b.Model);
  s.Platform = trimmed(b.Platform);
  if (renault && s.Vehicle.empty()) s.Vehicle = "Renault Zoe";
  if (renault && s.Platform.empty()) s.Platform = "Renault Zoe — profil odkrywczy";
  s.PlatformSource = trimmed(b.DataSource);
  s.DataSource = trimmed(b.DataSource);
  s.Methodology = trimmed(b.Methodology);
  s.PassiveOnly = b.PassiveOnly;
  if (b.VIN.Valid) s.VIN = trimmed(b.VIN.Value);

  // The brand's own odometer comes first, and the shared reading only fills in when that one is
  // not usable.
  if (usable(b.OdometerKM)) {
    s.OdometerKM = b.OdometerKM.Value;
    s.HaveOdometer = true;
  } else if (ctx.odometerKm) {
    s.OdometerKM = *ctx.odometerKm;
    s.HaveOdometer = true;
  }

  if (usable(b.SOC)) {
    s.SOC = b.SOC.Value;
    s.HaveSOC = true;
  }
  // Both ends are accepted. A value outside is dropped and not clamped, so 101 leaves the report
  // without a direct SOH.
  if (usable(b.SOH) && b.SOH.Value >= 0 && b.SOH.Value <= 100) {
    s.DirectSOH = b.SOH.Value;
    s.HaveDirectSOH = true;
    s.SOHSource = trimmed(b.SOH.Source);
    if (renault && s.SOHSource.empty()) s.SOHSource = "Renault decoder profile";
  }

  if (usable(b.PackVoltage)) {
    s.PackVoltage = b.PackVoltage.Value;
    s.HavePackVoltage = true;
  }
  if (usable(b.PackCurrent)) {
    s.PackCurrent = b.PackCurrent.Value;
    s.HavePackCurrent = true;
  }
  s.HavePackVA = s.HavePackVoltage && s.HavePackCurrent;
  // A power given by the car wins over the product. Otherwise volts times amperes is divided by
  // 1000 for kW: 400 V and -50 A give -20 kW, so the sign of the current is kept.
  if (usable(b.PackPower)) {
    s.PackPower = b.PackPower.Value;
    s.HavePackPower = true;
  } else if (s.HavePackVA) {
    s.PackPower = s.PackVoltage * s.PackCurrent / 1000.0;
    s.HavePackPower = true;
  }

  if (usable(b.BeginningOfLife)) {
    s.BeginningOfLife = b.BeginningOfLife.Value;
    s.HaveBeginningOfLife = true;
    s.BeginningOfLifeSource = trimmed(b.BeginningOfLife.Source);
  }
  if (usable(b.NominalEnergy)) {
    s.NominalFull = b.NominalEnergy.Value;
    s.HaveNominalFull = true;
  }
  if (usable(b.RemainingEnergy)) {
    s.NominalRemain = b.RemainingEnergy.Value;
    s.HaveNominalRemain = true;
  }
  s.HaveEnergy = s.HaveBeginningOfLife || s.HaveNominalFull || s.HaveNominalRemain;

  // The pair every view of the car shows.
  const multibrand::TemperatureRange temps = multibrand::temperatureRange(b);
  if (temps.min.Valid) {
    s.MinTemp = temps.min.Value;
    s.HaveMinTemp = true;
  }
  if (temps.max.Valid) {
    s.MaxTemp = temps.max.Value;
    s.HaveMaxTemp = true;
  }
  s.HaveTemps = s.HaveMinTemp || s.HaveMaxTemp;

  if (usable(b.IsolationMOhm)) {
    s.IsolationMOhm = b.IsolationMOhm.Value;
    s.HaveIsolation = true;
  }
  // The contactor text is taken as it is, and its validity alone decides HaveStatus.
  if (b.ContactorState.Valid) {
    s.ContactorState = b.ContactorState.Value;
    s.HaveStatus = true;
  }

  const auto unitOf = [&](const NumberValue& v) { return renault ? trimmed(v.Unit) : v.Unit; };
  if (usable(b.ChargeLimit)) {
    s.ChargeLimit = b.ChargeLimit.Value;
    s.ChargeLimitUnit = unitOf(b.ChargeLimit);
    s.HaveChargeLimit = true;
  }
  if (usable(b.DischargeLimit)) {
    s.DischargeLimit = b.DischargeLimit.Value;
    s.DischargeLimitUnit = unitOf(b.DischargeLimit);
    s.HaveDischargeLimit = true;
  }
  if (usable(b.RegenLimit)) {
    s.RegenLimit = b.RegenLimit.Value;
    s.RegenLimitUnit = unitOf(b.RegenLimit);
    s.HaveRegenLimit = true;
  }
  s.HaveLimits = s.HaveChargeLimit || s.HaveDischargeLimit || s.HaveRegenLimit;

  // A valid text that is blank after trimming counts as absent for Renault, while for the other
  // brands it still sets the flag with an empty text.
  const auto text = [&](const multibrand::TextValue& v, std::string& out, bool& have) {
    if (!v.Valid) return;
    out = trimmed(v.Value);
    have = !renault || !out.empty();
    if (!have) out.clear();
  };
  text(b.HVStatus, s.HVStatus, s.HaveHVStatus);
  text(b.HVIL, s.HVIL, s.HaveHVIL);
  text(b.BMSState, s.BMSState, s.HaveBMSState);

  // Voltages equal to a limit are accepted; Renault has the wider range.
  const double lowV = renault ? 1.0 : 1.5;
  const double highV = renault ? 5.5 : 5.0;
  int count = 0;
  // The table's size comes from the highest index with a finite voltage, even one outside the
  // limits. If cell 96 reads 0 V the report still has 96 groups, and the last one is not valid.
  for (const auto& c : b.CellVoltages) {
    if (c.Valid && finite(c.Value)) count = std::max(count, static_cast<int>(c.Index));
  }
  if (count > 0) {
    GroupTable groups(count);
    for (const auto& c : b.CellVoltages) {
      // Cell indexes count from 1 here and the table's from 0, hence the check against 1 and the
      // subtraction below.
      if (!c.Valid || !finite(c.Value) || c.Index < 1 || c.Index > count) continue;
      if (c.Value >= lowV && c.Value <= highV) groups.put(c.Index - 1, c.Value);
    }
    groups.writeTo(s);
  }

  // Renault entries join code, description and status with spaces and trim only the ends. The
  // others leave out the status and put the dash only between two parts that both have text.
  // Entries that end up empty are skipped.
  for (const auto& d : b.DTCs) {
    std::string entry;
    if (renault) {
      entry = trimmed(d.Code + " " + d.Description + " " + d.Status);
    } else {
      entry = trimmed(d.Code);
      const std::string description = trimmed(d.Description);
      if (!description.empty()) {
        if (!entry.empty()) entry += " — ";
        entry += description;
      }
    }
    if (!entry.empty()) s.ActiveAlerts.push_back(std::move(entry));
  }
  // Only Renault alerts are sorted; the other brands keep the order of their records.
  if (renault) std::sort(s.ActiveAlerts.begin(), s.ActiveAlerts.end());

  for (const auto& [name, v] : b.ManufacturerValues) {  // the map is in ascending byte order
    if (!usable(v)) continue;
    if (renault) {
      s.ManufacturerValues.push_back({trimmed(name), v.Value, trimmed(v.Unit), trimmed(v.Source)});
    } else {
      s.ManufacturerValues.push_back({name, v.Value, v.Unit, v.Source});
    }
  }
  if (!renault) {
    std::stable_sort(s.ManufacturerValues.begin(), s.ManufacturerValues.end(),
                     [](const auto& a, const auto& c) { return a.Name < c.Name; });
  }

  s.Interface = ctx.interfaceName;
  return s;
}

}  // namespace

// The upper limit applies only to decoded values, not to the vitals' reading. A named value that
// fails the check does not end the search, so a later one can still be used.
std::optional<double> odometerFromRecords(bool haveOdometer, double odometerKm, const std::vector<DecodedValue>& values) {
  if (haveOdometer && finite(odometerKm) && odometerKm >= 0) return odometerKm;
  for (const auto& v : values) {
    const std::string_view name = trimSpace(v.Name);
    if (!equalsIgnoreCase(name, "Odometer") && !equalsIgnoreCase(name, "Przebieg")) continue;
    double km = v.Value;
    // Converted before the range check, so the limit is always in km: 2,000,000 miles become about
    // 3,218,688 km and are rejected.
    if (unitIsMiles(v.Unit)) km *= kKmPerMile;
    if (finite(km) && km >= 0 && km < 3'000'000.0) return km;
  }
  return std::nullopt;
}

// Names are not made unique, so two active values with the same name give two entries.
std::vector<std::string> activeAlertNames(const std::vector<DecodedValue>& values, TimePoint now) {
  std::vector<std::string> names;
  for (const auto& v : values) {
    if (!finite(v.Value)) continue;
    if (isAlertLikeDecodedValue(v) && isDecodedAlertActive(v) && isDecodedValueFresh(v, std::chrono::seconds(10), now)) {
      names.push_back(v.Name);
    }
  }
  std::sort(names.begin(), names.end());
  return names;
}

// The inputs are copies and are not changed. Apart from them the result depends on bolStore, which
// goes to the BOL rules near the end.
BatteryReportSnapshot captureTeslaBatteryReport(const TeslaCaptureInput& in, const ReportCaptureContext& ctx,
                                                BOLStore& bolStore) {
  const TeslaBMSMeasurements& m = in.bms;
  BatteryReportSnapshot s;
  s.CreatedAt = ctx.now;
  s.Language = ctx.language;
  s.Brand = "Tesla";
  s.DataSource = "Tesla CAN/J2534 decoder";
  s.Methodology =
      "Tesla ENERGY SOH: Nominal Full Pack Energy Remaining / Beginning of Life Pack Energy × 100, only when both "
      "values are plausible.";

  s.VIN = trimmed(in.vitals.vin);
  s.Platform = in.platform;
  s.PlatformSource = in.platformSource;
  if (ctx.odometerKm) {
    s.OdometerKM = *ctx.odometerKm;
    s.HaveOdometer = true;
  }
  s.PackEnergyClass = in.vitals.packEnergyClass;
  s.HavePackEnergyClass = in.vitals.havePackEnergyClass;
  s.ReservedConfig0 = m.reservedConfig0;
  s.HaveReservedConfig0 = m.haveReservedConfig0;
  s.LegacyPackConfig = m.legacyPackConfig;
  s.HaveLegacyPackConfig = m.haveLegacyPackConfig;
  s.LegacyBMSHWID = m.legacyBMSHWID;
  s.HaveLegacyBMSHWID = m.haveLegacyBMSHWID;
  s.LegacyPackParallel = m.legacyPackParallel;
  s.HaveLegacyPackParallel = m.haveLegacyPackParallel;

  // A displayed SOC of 0 is accepted because it has its own flag. The minimum SOC has none, so
  // there 0 counts as no reading.
  if (m.haveSOC && finite(m.socUI)) {
    s.SOC = m.socUI;
    s.HaveSOC = true;
  } else if (finite(m.socMin) && m.socMin > 0) {
    s.SOC = m.socMin;
    s.HaveSOC = true;
  }

  // Voltage and current share one flag and are taken only as a pair; if one is not finite,
  // voltage, current and power are all left out.
  if (m.havePackVA && finite(m.packVoltage) && finite(m.packCurrent)) {
    s.PackVoltage = m.packVoltage;
    s.PackCurrent = m.packCurrent;
    s.HavePackVoltage = s.HavePackCurrent = s.HavePackVA = true;
    s.PackPower = m.packVoltage * m.packCurrent / 1000.0;
    s.HavePackPower = true;
  }

  if (m.haveBeginningOfLifeEnergy && finite(m.beginningOfLifeEnergy)) {
    s.BeginningOfLife = m.beginningOfLifeEnergy;
    s.HaveBeginningOfLife = true;
    s.BeginningOfLifeSource = "BMS - zweryfikowany odczyt";
  }

  // One flag covers all five energies, but each is checked for itself, so a single NaN drops only
  // its own field.
  const auto energy = [&](double v, double& out, bool& have) {
    if (m.haveEnergy && finite(v)) {
      out = v;
      have = true;
    }
  };
  energy(m.nominalFull, s.NominalFull, s.HaveNominalFull);
  energy(m.nominalRemain, s.NominalRemain, s.HaveNominalRemain);
  energy(m.expectedRemain, s.ExpectedRemain, s.HaveExpectedRemain);
  energy(m.idealRemain, s.IdealRemain, s.HaveIdealRemain);
  energy(m.energyBuffer, s.EnergyBuffer, s.HaveEnergyBuffer);
  s.HaveEnergy = s.HaveNominalFull || s.HaveNominalRemain || s.HaveExpectedRemain || s.HaveIdealRemain ||
                 s.HaveEnergyBuffer;

  if (m.haveTemps && finite(m.minTemperature)) {
    s.MinTemp = m.minTemperature;
    s.HaveMinTemp = true;
  }
  if (m.haveTemps && finite(m.maxTemperature)) {
    s.MaxTemp = m.maxTemperature;
    s.HaveMaxTemp = true;
  }
  s.HaveTemps = s.HaveMinTemp || s.HaveMaxTemp;

  if (m.havePackMass && finite(m.packMass)) {
    s.PackMass = m.packMass;
    s.HavePackMass = true;
  }
  // Copied even when haveStatus is false, so readers must look at HaveStatus before using the
  // state.
  s.ContactorState = m.contactorState;
  s.HaveStatus = m.haveStatus;
  // Kiloohms become megaohms, so 2500 gives 2.5. Zero or less counts as no reading.
  if (finite(m.isolationKOhm) && m.isolationKOhm > 0) {
    s.IsolationMOhm = m.isolationKOhm / 1000.0;
    s.HaveIsolation = true;
  }

  // The same number goes into the Tesla field and the field common to all brands, so both must be
  // kept equal.
  if (m.haveLimits && finite(m.maxChargeA)) {
    s.MaxChargeA = s.ChargeLimit = m.maxChargeA;
    s.ChargeLimitUnit = "A";
    s.HaveChargeLimit = true;
  }
  if (m.haveLimits && finite(m.maxDischargeA)) {
    s.MaxDischargeA = s.DischargeLimit = m.maxDischargeA;
    s.DischargeLimitUnit = "A";
    s.HaveDischargeLimit = true;
  }
  s.HaveLimits = s.HaveChargeLimit || s.HaveDischargeLimit;

  // The stable count is used only until a committed count exists, but the voltages come from the
  // committed array in both cases. The clamp turns a negative count into no groups and caps the
  // indexes read below at the number of slots.
  int count = m.brickCommittedCount >= 1 ? m.brickCommittedCount : m.brickStableCount;
  count = std::clamp(count, 0, kTeslaGroupSlots);
  if (count > 0) {
    GroupTable groups(count);
    for (int i = 0; i < count; ++i) {
      const double v = m.brickCommittedVoltages[static_cast<std::size_t>(i)];
      // A slot whose seen time is unset is not counted, whatever voltage it holds. NaN fails both
      // comparisons, so it needs no check of its own.
      if (v >= 1.5 && v <= 5.0 && !isZeroTime(m.brickCommittedSeen[static_cast<std::size_t>(i)])) groups.put(i, v);
    }
    groups.writeTo(s);
  }

  // Gets the snapshot with VIN, pack identifiers, energies and groups already filled in; moved
  // further up, it would be handed an emptier one.
  applyTeslaBOLRules(s, bolStore, ctx.now);

  s.Vehicle = teslaVehicleName(in.vitals.carType, s.Platform);
  s.Interface = ctx.interfaceName;
  s.ActiveAlerts = in.activeAlerts;
  // Sorted here as well, so the order in the report does not depend on how the caller built the
  // list.
  std::sort(s.ActiveAlerts.begin(), s.ActiveAlerts.end());
  return s;
}

BatteryReportSnapshot captureUniversalBatteryReportSnapshot(const multibrand::BatterySnapshot& b,
                                                            const ReportCaptureContext& ctx) {
  return captureBrand(b, ctx, BrandKind::Universal);
}

BatteryReportSnapshot captureRenaultBatteryReport(const multibrand::BatterySnapshot& b, const ReportCaptureContext& ctx) {
  return captureBrand(b, ctx, BrandKind::Renault);
}

}  // namespace twk
