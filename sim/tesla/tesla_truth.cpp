/*
 * Fills in complete sample states for the simulated cars, with fixed numbers so that each run
 * gives the same frames. Group voltages are made first and the pack voltage is summed from them,
 * so the two agree; code that changes the groups later has to recompute the pack voltage itself.
 */
#include "sim/tesla/tesla_truth.h"

#include <cmath>

namespace twk::sim {
namespace {

// Group voltages with a small, deterministic spread (whole tenths of a millivolt).
std::vector<double> spreadGroups(int groups, double base) {
  std::vector<double> v;
  // The remainder lies in 0 to 210, so groups stay within 10.5 mV of the base. With base 3.91,
  // group index 0 gets 3.8995 V and index 1 gets 3.9032 V. As 211 is prime, no value repeats among
  // the first 211 groups.
  for (int i = 0; i < groups; ++i) v.push_back(base + 0.0001 * ((i * 37) % 211 - 105));
  return v;
}

// The pack voltage of groups in series, to the 10 mV the pack frames carry.
double seriesVolts(const std::vector<double>& groups) {
  double sum = 0;
  for (double v : groups) sum += v;
  return std::round(sum * 100) / 100;
}

}  // namespace

Model3YTruth sampleModel3Y(int groups) {
  Model3YTruth t;
  t.groupVolts = spreadGroups(groups, 3.91);
  t.packVolts = seriesVolts(t.groupVolts);
  t.packAmps = -12.3;  // charging a little
  t.socMin = 71.2;
  t.socUI = 72.5;
  t.socMax = 73.8;
  t.socAverage = 72.9;
  // Filled by position in the struct's declaration order; moving a field there would shift these
  // numbers without a compile error.
  t.energy = {75.3, 54.2, 53.1, 51.46, 2.86, 21.74, false};
  t.tempMin = 21.5;
  t.tempMax = 27.0;
  t.minPackLimit = 280.0;
  t.maxPackLimit = 403.5;
  t.maxChargeA = 312.5;
  t.maxDischargeA = 1280.0;
  t.contactorState = 4;
  t.mainState = 1;
  t.hvState = 3;
  t.fcContactorState = 1;
  t.hvilStatus = 2;
  t.isolationKOhm = 4350;
  t.chargePowerKW = 187.5;
  t.dcdc12VSupportStatus = 1;
  t.dcdcLVOutputCurrent = 23.4;
  t.dcdcLVBusVoltage = 14.0625;
  t.hvilInVoltage = 12.345;
  t.maxRegenKW = 85.5;
  t.maxDischargeKW = 325.0;
  t.reservedConfig0 = 18;
  t.packMassKg = 478;
  t.beginningOfLifeKWh = 78.8;
  t.vin = "5YJ3E1EA7KF317001";
  t.odometerKm = 48213.4;
  t.speedKph = 52.0;
  t.gear = 'D';
  t.rangeMiles = 243;
  t.lvVolts = 13.6092;
  t.lvAmps = -2.5;
  t.displayOn = true;
  t.displayReady = true;
  t.accRail = true;
  t.hvacRail = true;
  t.packEnergyClass = 2;
  t.birthdaySeconds = 1'560'000'000;  // June 2019
  // The page encoder compares these names exactly with the definition table, and a name that
  // matches nothing sets no bit.
  t.activeAlerts = {"BMS_a017_SW_Brick_OV", "BMS_a180_SW_ECU_reset_blocked", "CP_a256_unused",
                    "VCFRONT_a259_12vVoltageDropOnHighLoadCurrent"};
  return t;
}

// Changes just these three fields. The pack current needs no change, as the sample already has it
// negative, which means charging.
void parkModel3Y(Model3YTruth& t) {
  t.gear = 'P';
  t.speedKph = 0;
  t.mainState = 3;  // CHARGE
}

LegacySXTruth sampleLegacySX() {
  LegacySXTruth t;
  t.groupVolts.clear();
  // Raw counts run from 12800 to 12896, all different because 97 is prime: index 0 gives 3.904 V,
  // index 1 gives count 12853 or about 3.9202 V.
  for (int i = 0; i < 96; ++i) t.groupVolts.push_back(0.000305 * (12800 + (i * 53) % 97));  // on the 14-bit grid
  t.packVolts = seriesVolts(t.groupVolts);
  t.packAmps = 35.7;
  t.hvMinusTempC = 24.3;
  t.socMin = 64.8;
  t.socUI = 66.1;
  t.energy = {81.4, 53.9, 52.6, 50.7, 3.2, 27.5, false};
  t.dischargedTotalKWh = 41234.567;
  t.chargedTotalKWh = 45012.345;
  t.bmsHWID = 1337;
  t.packConfig = 89;
  t.vin = "5YJSA1E26HF201337";
  t.odometerKm = 160934.4;  // 100000 miles
  t.speedKph = 88.5;
  t.gear = 'D';
  return t;
}

}  // namespace twk::sim
