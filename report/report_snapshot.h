/*
 * Plain data for one report, with comparison as its one operation. Many readings are a value with
 * a Have flag beside it, and the page writers test the flag, never the number, before printing.
 * The group figures have no such flags: a ValidGroupCount above zero marks the minimum, maximum
 * and delta as present. Strings and lists are held by value, so a copy stays independent of its
 * source.
 */
#pragma once
// Everything one battery report shows, copied out of the live state once so
// that rendering, mailing and uploading never touch the live state again.
// A value whose flag is false is not shown and holds zero.
#include <cstdint>
#include <string>
#include <vector>

#include "common/clock.h"

namespace twk {

// One row of the manufacturer table. An empty Source is printed as the absent mark.
struct BatteryReportManufacturerValue {
  std::string Name;
  double Value = 0;
  std::string Unit;
  std::string Source;

  // Compares the number exactly, so a value of NaN is unequal even to itself.
  bool operator==(const BatteryReportManufacturerValue&) const = default;
};

struct BatteryReportSnapshot {
  TimePoint CreatedAt{};
  int Language = 0;
  std::string Brand;
  std::string VIN;
  std::string Vehicle;
  std::string Platform;
  std::string PlatformSource;
  std::string DataSource;
  std::string Methodology;
  bool PassiveOnly = false;
  std::string Interface;
  double OdometerKM = 0;
  bool HaveOdometer = false;
  double SOC = 0;
  bool HaveSOC = false;
  double DirectSOH = 0;
  bool HaveDirectSOH = false;
  std::string SOHSource;
  double PackVoltage = 0;
  bool HavePackVoltage = false;
  double PackCurrent = 0;
  bool HavePackCurrent = false;
  bool HavePackVA = false;
  // Has its own flag, apart from those of voltage and current.
  double PackPower = 0;
  bool HavePackPower = false;
  double BeginningOfLife = 0;
  bool HaveBeginningOfLife = false;
  std::string BeginningOfLifeSource;
  bool BeginningOfLifeEstimated = false;
  int32_t PackEnergyClass = 0;
  bool HavePackEnergyClass = false;
  int32_t ReservedConfig0 = 0;
  bool HaveReservedConfig0 = false;
  int32_t LegacyPackConfig = 0;
  bool HaveLegacyPackConfig = false;
  int32_t LegacyBMSHWID = 0;
  bool HaveLegacyBMSHWID = false;
  int32_t LegacyPackParallel = 0;
  bool HaveLegacyPackParallel = false;
  double NominalFull = 0;
  bool HaveNominalFull = false;
  double NominalRemain = 0;
  bool HaveNominalRemain = false;
  double ExpectedRemain = 0;
  bool HaveExpectedRemain = false;
  double IdealRemain = 0;
  bool HaveIdealRemain = false;
  double EnergyBuffer = 0;
  bool HaveEnergyBuffer = false;
  // A flag for the energy data as a whole, used for the check on page 1 and the choice of
  // footnote; the single energy rows go by their own flags.
  bool HaveEnergy = false;
  double MinTemp = 0;
  bool HaveMinTemp = false;
  double MaxTemp = 0;
  bool HaveMaxTemp = false;
  bool HaveTemps = false;
  double PackMass = 0;
  bool HavePackMass = false;
  double IsolationMOhm = 0;
  bool HaveIsolation = false;
  int32_t ContactorState = 0;
  bool HaveStatus = false;
  double MaxChargeA = 0;
  double MaxDischargeA = 0;
  bool HaveLimits = false;
  double ChargeLimit = 0;
  bool HaveChargeLimit = false;
  std::string ChargeLimitUnit;
  double DischargeLimit = 0;
  bool HaveDischargeLimit = false;
  std::string DischargeLimitUnit;
  double RegenLimit = 0;
  bool HaveRegenLimit = false;
  std::string RegenLimitUnit;
  std::string HVStatus;
  bool HaveHVStatus = false;
  std::string HVIL;
  bool HaveHVIL = false;
  std::string BMSState;
  bool HaveBMSState = false;
  std::vector<double> GroupVoltages;  // entry i is group i+1; 0 where the group has no valid voltage
  // Sets the number of tiles and may exceed the length of GroupVoltages.
  int32_t GroupCount = 0;
  int32_t ValidGroupCount = 0;
  double MinGroupV = 0;
  double MaxGroupV = 0;
  // Counts from 1 and is printed as it stands, unlike an index into GroupVoltages.
  int32_t MinGroup = 0;
  int32_t MaxGroup = 0;
  // In volts; the pages multiply by 1000 to show millivolts.
  double DeltaV = 0;
  std::vector<std::string> ActiveAlerts;
  std::vector<BatteryReportManufacturerValue> ManufacturerValues;

  bool operator==(const BatteryReportSnapshot&) const = default;
};

}  // namespace twk
