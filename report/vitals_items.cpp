/*
 * Builds the VITALS rows: a non-Tesla profile goes to the brand rows, while a Tesla one copies its
 * inputs once, chooses the beginning-of-life energy from that copy and stores it there before the
 * rows are built, so both steps see the same readings.
 */
#include "report/vitals_items.h"

#include "services/language.h"
#include "report/bol_references.h"
#include "report/report_snapshot.h"
#include "vehicle/brand_views.h"
#include "vehicle/vehicle_profile.h"

namespace twk {

std::optional<VitalBOLChoice> chooseVitalsBOL(const TeslaVitalsInputs& in) {
  const TeslaBMSMeasurements& b = in.bms;
  std::optional<double> direct;
  if (b.haveBeginningOfLifeEnergy) direct = b.beginningOfLifeEnergy;
  if (direct && b.haveReservedConfig0) {
    BatteryReportSnapshot s;
    s.Platform = in.platform;
    s.ReservedConfig0 = b.reservedConfig0;
    s.HaveReservedConfig0 = true;
    if (const std::optional<double> ref = verifiedTeslaConfigBOL(s)) {
      // Against a reference of 75, readings from 74 to 76 stay and 76.5 is dropped. The negated
      // test also drops NaN.
      if (!(*direct > 0 && *ref > 0 && *direct >= *ref - 1.0 && *direct <= *ref + 1.0)) direct.reset();
    }
  }
  if (direct && b.haveEnergy) {
    // A pack cannot hold more than when new: a nominal 78 rules out a direct 75. A nominal below
    // 20 is not held against it.
    if (*direct < 20 || *direct > 150 || (b.nominalFull >= 20 && b.nominalFull > *direct)) direct.reset();
  }
  if (direct) return VitalBOLChoice{*direct, "BMS - zweryfikowany odczyt", false};
  // The estimate needs the nominal full energy, so without it there is no choice.
  if (!b.haveEnergy) return std::nullopt;
  BatteryReportSnapshot s;
  s.Platform = in.platform;
  s.HaveEnergy = true;
  s.NominalFull = b.nominalFull;
  s.PackEnergyClass = in.vitals.packEnergyClass;
  s.HavePackEnergyClass = in.vitals.havePackEnergyClass;
  s.ReservedConfig0 = b.reservedConfig0;
  s.HaveReservedConfig0 = b.haveReservedConfig0;
  s.LegacyPackConfig = b.legacyPackConfig;
  s.HaveLegacyPackConfig = b.haveLegacyPackConfig;
  s.LegacyBMSHWID = b.legacyBMSHWID;
  s.HaveLegacyBMSHWID = b.haveLegacyBMSHWID;
  s.LegacyPackParallel = b.legacyPackParallel;
  s.HaveLegacyPackParallel = b.haveLegacyPackParallel;
  s.GroupCount = b.brickCommittedCount;
  applyEstimatedBatteryBOL(s);
  if (!s.HaveBeginningOfLife) return std::nullopt;
  return VitalBOLChoice{s.BeginningOfLife, s.BeginningOfLifeSource, s.BeginningOfLifeEstimated};
}

std::vector<VitalItem> currentVitalItems(int language) {
  if (isNonTeslaBatteryProfile()) return currentUniversalVitalItems(language);
  TeslaVitalsInputs in = copyTeslaVitalsInputs(now(), language);
  in.bol = chooseVitalsBOL(in);
  return buildTeslaVitalItems(in);
}

std::vector<VitalItem> currentVitalItems() { return currentVitalItems(uiLanguage.load()); }

}  // namespace twk
