/*
 * Builds battery records from fixed numbers and runs them through the report capture functions to
 * give tests finished snapshots. The record and brand snapshot functions fill the inputs; the
 * report functions add a capture context and call the capture that fits; reportFixtures gathers
 * four results under names. Timestamps come from reportFixtureTime and cell voltages from
 * groupVoltage, so a change to either shows in each fixture.
 */
#include "testsupport/report_fixtures.h"

#include <cmath>

#include "common/time_format.h"
#include "platform/process.h"

namespace twk::testing {
namespace {

// A smooth spread of group voltages with one weak group, as a real pack shows.
double groupVoltage(int i, double base) { return base + 0.012 * std::sin(i * 0.7) + (i == 41 ? -0.031 : 0.0); }

// The default source is the one most Nissan values share; the Renault records pass their own each
// time.
multibrand::NumberValue number(double v, std::string unit, std::string source = "LBC 0x79B") {
  return multibrand::NumberValue{v, true, std::move(unit), std::move(source), reportFixtureTime()};
}

}  // namespace

TimePoint reportFixtureTime() {
  // The local time 2026-08-14 10:15:30, whatever the machine's zone.
  const int64_t days = daysFromCivil(2026, 8, 14);
  // The wanted wall clock time, read as if it were UTC.
  TimePoint guess = TimePoint(std::chrono::seconds(days * 86400 + 10 * 3600 + 15 * 60 + 30));
  // Local time is UTC plus the offset, so the offset comes off: at +7200 seconds the guess of
  // 10:15:30 UTC becomes 08:15:30 UTC, which that zone shows as 10:15:30. The offset is looked up
  // at the guess, so this holds as long as the zone does not change its offset between the two
  // instants.
  return guess - std::chrono::seconds(localCivilTime(guess).offsetSeconds);
}

TeslaCaptureInput teslaModel3YRecords(int groups) {
  TeslaCaptureInput in;
  in.vitals.vin = "5YJ3E1EA7KF317000";
  in.vitals.carType = "3";
  in.vitals.odometerKm = 48213.4;
  in.vitals.haveOdometer = true;
  in.platform = "3Y";
  in.platformSource = "VIN";
  TeslaBMSMeasurements& m = in.bms;
  m.brickCommittedCount = groups;
  m.brickStableCount = groups;
  // Slots count from 0 here, so the weak group is the 42nd, at about 3.869 V where the others stay
  // within 0.012 V of 3.905. Fewer than 42 groups leave it out. The loop also stops at the end of
  // the slots, whatever count was set above.
  for (int i = 0; i < groups && i < kTeslaGroupSlots; ++i) {
    m.brickCommittedVoltages[static_cast<std::size_t>(i)] = groupVoltage(i, 3.905);
    m.brickCommittedSeen[static_cast<std::size_t>(i)] = reportFixtureTime();
  }
  m.packVoltage = 374.88;
  m.packCurrent = -2.4;
  m.havePackVA = true;
  m.socUI = 56.4;
  m.haveSOC = true;
  m.beginningOfLifeEnergy = 60.9;
  m.haveBeginningOfLifeEnergy = true;
  m.reservedConfig0 = 18;
  m.haveReservedConfig0 = true;
  m.nominalFull = 53.8;
  m.nominalRemain = 30.1;
  m.expectedRemain = 29.4;
  m.idealRemain = 31.0;
  m.energyBuffer = 2.8;
  m.haveEnergy = true;
  m.minTemperature = 21.5;
  m.maxTemperature = 23.0;
  m.haveTemps = true;
  m.packMass = 478;
  m.havePackMass = true;
  m.isolationKOhm = 2350;
  m.contactorState = 4;
  m.haveStatus = true;
  m.maxChargeA = 250;
  m.maxDischargeA = 1100;
  m.haveLimits = true;
  in.activeAlerts = {"BMS_a066_SW_Heater_Cur_Sense", "BMS_a017_SW_Brick_OV"};
  return in;
}

TeslaCaptureInput teslaLegacySXRecords() {
  // Starts from the Model 3 records and overwrites what differs. What is not set below, such as
  // the state of charge, temperatures and current limits, stays as it is there, so a change to
  // those records changes this fixture too.
  TeslaCaptureInput in = teslaModel3YRecords(96);
  in.vitals.vin = "5YJSA1E26HF190000";
  in.vitals.carType = "";
  in.vitals.odometerKm = 161000.0;
  in.platform = "SX";
  in.platformSource = "0x6F2";
  TeslaBMSMeasurements& m = in.bms;
  for (int i = 0; i < 96; ++i) m.brickCommittedVoltages[static_cast<std::size_t>(i)] = groupVoltage(i, 3.842);
  // Only the flags are cleared: 18 and 60.9 from the Model 3 records remain in their fields, and
  // code that does not ask the flags would still see them.
  m.haveReservedConfig0 = false;
  m.haveBeginningOfLifeEnergy = false;
  m.legacyPackConfig = 90;
  m.haveLegacyPackConfig = true;
  m.nominalFull = 84.9 + 7.1;
  m.nominalRemain = 61.2;
  m.haveStatus = true;
  m.contactorState = 4;
  m.packVoltage = 388.6;
  m.packCurrent = 0.8;
  m.havePackMass = false;
  m.isolationKOhm = 0;
  // Otherwise the two Model 3 alerts would stay.
  in.activeAlerts.clear();
  return in;
}

multibrand::BatterySnapshot nissanLeafBrandSnapshot() {
  multibrand::BatterySnapshot b;
  b.CreatedAt = reportFixtureTime();
  b.Brand = "NISSAN";
  b.Model = "Nissan Leaf ZE1";
  b.Platform = "LBC 40 kWh";
  b.DataSource = "Nissan Leaf LBC UDS";
  b.Methodology = "SOH read from the LBC (0x79B group 0x01).";
  b.VIN = {"SJNFAAZE1U0012345", true, "VCM", reportFixtureTime()};
  b.OdometerKM = number(73210, "km", "VCM");
  b.SOC = number(62.1, "%");
  b.SOH = number(87.34, "%", "LBC group 0x01 SOH");
  b.PackVoltage = number(366.5, "V");
  b.PackCurrent = number(-1.25, "A");
  b.NominalEnergy = number(34.9, "kWh");
  b.MinTemperature = number(18.0, "°C");
  b.MaxTemperature = number(20.5, "°C");
  b.ChargeLimit = number(46.0, "kW");
  b.DischargeLimit = number(110.0, "kW");
  // The unit goes in with blanks around it, unlike those of the two limits above, so the capture
  // receives it untrimmed.
  b.RegenLimit = number(30.0, " kW ");
  b.ContactorState = {4, true, "LBC", reportFixtureTime()};
  b.HVStatus = {"READY", true, "VCM", reportFixtureTime()};
  // Cells count from 1 here, so the weak one is number 41, not the 42nd as in the Tesla records.
  for (int i = 1; i <= 96; ++i) {
    b.CellVoltages.push_back({i, groupVoltage(i, 3.95), true, "V", "LBC group 0x02", reportFixtureTime()});
  }
  // Gives 18.8, 19.6 and 20.4, inside the minimum and maximum set above.
  for (int i = 1; i <= 3; ++i) {
    b.Temperatures.push_back({i, 18.0 + i * 0.8, true, "°C", "LBC group 0x04", reportFixtureTime()});
  }
  // The description holds markup characters, which a page must escape to show them as written.
  b.DTCs.push_back({"P0AA6", "High voltage isolation <fault> & check", "active", "LBC", "", reportFixtureTime()});
  for (int i = 1; i <= 20; ++i) {
    // Padding to two digits makes the order of the names as text the order of the numbers.
    const std::string name = "LBC value " + std::string(i < 10 ? "0" : "") + std::to_string(i);
    // Each fourth value has no unit and each fifth no source; number 20 has neither.
    b.ManufacturerValues[name] = number(i * 1.5, i % 4 == 0 ? "" : "Ah", i % 5 == 0 ? "" : "LBC group 0x61");
  }
  return b;
}

multibrand::BatterySnapshot renaultZoeBrandSnapshot() {
  multibrand::BatterySnapshot b;
  b.CreatedAt = reportFixtureTime();
  b.Brand = "RENAULT";
  b.Model = "Renault Zoe";
  b.Platform = "Renault Zoe Phase 2";
  b.DataSource = "Renault Zoe LBC profile";
  b.Methodology = "SOH from the LBC profile definitions.";
  b.PassiveOnly = true;
  b.VIN = {"VF1AG000864123456", true, "BCM", reportFixtureTime()};
  b.SOC = number(71.0, "%", "LBC 0x7BB");
  // The one number here with an empty source.
  b.SOH = number(91.5, "%", "");
  b.PackVoltage = number(388.0, "V", "LBC 0x7BB");
  b.PackCurrent = number(0.0, "A", "LBC 0x7BB");
  b.BeginningOfLife = number(52.0, "kWh", "LBC profile");
  b.RemainingEnergy = number(34.1, "kWh", "LBC 0x7BB");
  b.MaxTemperature = number(24.0, "°C", "LBC 0x7BB");
  b.MinTemperature = number(22.5, "°C", "LBC 0x7BB");
  b.IsolationMOhm = number(3.2, "MΩ", "LBC 0x7BB");
  b.HVIL = {"closed", true, "LBC", reportFixtureTime()};
  for (int i = 1; i <= 96; ++i) {
    b.CellVoltages.push_back({i, groupVoltage(i, 3.96), true, "V", "LBC 0x7BB", reportFixtureTime()});
  }
  // The code is empty, so only the description tells what the entry is.
  b.DTCs.push_back({"", "Isolation", "active", "LBC", "", reportFixtureTime()});
  b.ManufacturerValues["Cell balancing switches"] = number(3, "", "LBC 0x7BB");
  b.ManufacturerValues["Available charge power"] = number(21.5, "kW", "LBC 0x7BB");
  b.ManufacturerValues["Capacity remaining"] = number(62.4, "Ah", "LBC 0x7BB");
  return b;
}

BatteryReportSnapshot teslaModel3YReport(int groups) {
  // A new store for each call, so that one report starts without what another stored.
  MemoryBOLStore store;
  // The odometer repeats the one in the records; keep the two equal when changing either.
  ReportCaptureContext ctx{reportFixtureTime(), 1, "Mongoose Pro JLR 2 (simulated)", 48213.4};
  return captureTeslaBatteryReport(teslaModel3YRecords(groups), ctx, store);
}

BatteryReportSnapshot teslaLegacySXReport() {
  MemoryBOLStore store;
  ReportCaptureContext ctx{reportFixtureTime(), 2, "Mongoose Pro JLR 2 (simulated)", 161000.0};
  return captureTeslaBatteryReport(teslaLegacySXRecords(), ctx, store);
}

BatteryReportSnapshot nissanLeafReport() {
  // The context has no odometer here; the snapshot carries its own, 73210 km.
  ReportCaptureContext ctx{reportFixtureTime(), 0, "Mongoose Pro JLR 2 (simulated)", std::nullopt};
  return captureUniversalBatteryReportSnapshot(nissanLeafBrandSnapshot(), ctx);
}

BatteryReportSnapshot renaultZoeCzechReport() {
  // The other way round from the Leaf: the snapshot sets no odometer, so 54321.0 comes from the
  // context alone.
  ReportCaptureContext ctx{reportFixtureTime(), 4, "Mongoose Pro JLR 2 (simulated)", 54321.0};
  return captureRenaultBatteryReport(renaultZoeBrandSnapshot(), ctx);
}

std::vector<NamedReport> reportFixtures() {
  return {
      {"tesla_model3y_96", teslaModel3YReport(96), 4},
      {"tesla_legacy_sx", teslaLegacySXReport(), 4},
      {"nissan_leaf", nissanLeafReport(), 6},
      {"renault_zoe_cs", renaultZoeCzechReport(), 5},
  };
}

// Names a program in the folder of the running test program; whether it is there is not checked.
std::filesystem::path standInBrowserPath() {
#ifdef _WIN32
  const char* name = "twk_standin_browser.exe";
#else
  const char* name = "twk_standin_browser";
#endif
  return platform::executablePath().parent_path() / name;
}

}  // namespace twk::testing
