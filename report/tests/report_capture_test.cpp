/*
 * Feeds prepared Tesla, general brand and Renault records to the capture functions and compares
 * the BatteryReportSnapshot that comes out. Tests usually take a fixture's records, change a few
 * fields and capture, so an expected value can be traced to the field that was changed. Time and
 * language come from a ReportCaptureContext with a fixed fixture time, which keeps results
 * independent of the clock. The odometer and alert rules are checked on their own first, then the
 * Tesla capture, then the brand captures, where the Renault function accepts cell voltages that
 * the general one drops.
 */
#include "report/report_capture.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>

#include "report/bol_references.h"
#include "testsupport/report_fixtures.h"

namespace twk {
namespace {

using testing::MemoryBOLStore;

// NaN is neither below nor above any limit, so a range check that only looks for values outside
// would let it through. The tests use it to require that such readings count as absent.
const double kNaN = std::numeric_limits<double>::quiet_NaN();

ReportCaptureContext context(int language = 1) {
  return ReportCaptureContext{testing::reportFixtureTime(), language, "VCI", std::nullopt};
}

// Each call gets a new store in memory, so nothing remembered from one capture can change the
// next. TwoCapturesOfOneStateAreEqual needs this.
BatteryReportSnapshot tesla(const TeslaCaptureInput& in, ReportCaptureContext ctx = context()) {
  MemoryBOLStore store;
  return captureTeslaBatteryReport(in, ctx, store);
}

DecodedValue value(std::string name, double v, std::string unit, std::string section = "Pojazd") {
  return DecodedValue{std::move(section), std::move(name), v, std::move(unit), testing::reportFixtureTime()};
}

// A usable vitals reading wins over the decoded values; otherwise the value is looked up by name
// and converted to kilometres where its unit says miles.
TEST(ReportOdometer, VitalsFirstThenDecodedValuesWithMilesAsWholeWords) {
  struct Case {
    const char* what;
    bool haveVitals;
    double vitalsKm;
    std::vector<DecodedValue> values;
    std::optional<double> want;
  };
  // Names and units are matched without regard to case or outer blanks: " Mi " is miles, so
  // 62137.119223733 × 1.609344 gives 100000 km. "min" only contains the letters and is not
  // converted, and a unit that also names km stays km. The upper limit is exclusive: 3,000,000 is
  // absent, 2,999,999 is kept.
  const Case cases[] = {
      {"vitals", true, 48213.4, {value("Odometer", 1, "km")}, 48213.4},
      {"negative vitals fall through", true, -1, {value("Odometer", 5, "km")}, 5.0},
      {"miles", false, 0, {value(" przebieg ", 62137.119223733, " Mi ")}, 100000.0},
      {"miles word", false, 0, {value("Odometer", 1, "miles")}, 1.609344},
      {"mi and km stays km", false, 0, {value("Odometer", 100, "mi/km")}, 100.0},
      {"min is not miles", false, 0, {value("Odometer", 100, "min")}, 100.0},
      {"3,000,000 km is absent", false, 0, {value("Odometer", 3'000'000, "km")}, std::nullopt},
      {"2,999,999 km is present", false, 0, {value("Odometer", 2'999'999, "km")}, 2'999'999.0},
      {"other names ignored", false, 0, {value("Odometer2", 5, "km")}, std::nullopt},
      {"not finite", false, 0, {value("Odometer", kNaN, "km")}, std::nullopt},
  };
  for (const auto& c : cases) {
    const auto got = odometerFromRecords(c.haveVitals, c.vitalsKm, c.values);
    // Checked with ASSERT so that the comparison below never dereferences an absent expectation.
    ASSERT_EQ(got.has_value(), c.want.has_value()) << c.what;
    if (got) {
      EXPECT_NEAR(*got, *c.want, 1e-6) << c.what;
    }
  }
}

// A value five seconds old still counts and one eleven seconds old does not, while a time ahead of
// now is accepted. 0.2 is too low to be active, and 400 with the unit V is a measurement and no
// alert.
TEST(ReportAlerts, ActiveFreshAlertLikeValuesSorted) {
  const TimePoint now = testing::reportFixtureTime();
  std::vector<DecodedValue> values = {
      {"Alerty BMS", "Zeta", 1, "bool", now},
      {"Alerty BMS", "Alpha", 1, "bool", now - std::chrono::seconds(5)},
      {"Alerty BMS", "Stale", 1, "bool", now - std::chrono::seconds(11)},
      {"Alerty BMS", "Inactive", 0.2, "bool", now},
      {"Alerty BMS", "Future", 1, "", now + std::chrono::seconds(30)},
      {"Bateria HV", "Napięcie", 400, "V", now},
      {"DTC", "Zeta", 1, "flag", now},  // the same name in another section stays a duplicate
      {"DTC", "NotFinite", kNaN, "", now},
  };
  EXPECT_EQ(activeAlertNames(values, now), (std::vector<std::string>{"Alpha", "Future", "Zeta", "Zeta"}));
}

TEST(TeslaCapture, CopiesTheRecordsAndDerivesTheValues) {
  const BatteryReportSnapshot s = tesla(testing::teslaModel3YRecords(96));
  EXPECT_EQ(s.Brand, "Tesla");
  EXPECT_EQ(s.DataSource, "Tesla CAN/J2534 decoder");
  EXPECT_EQ(s.VIN, "5YJ3E1EA7KF317000");
  EXPECT_EQ(s.Vehicle, "Tesla Model 3");
  EXPECT_EQ(s.Platform, "3Y");
  EXPECT_EQ(s.Interface, "VCI");
  EXPECT_TRUE(s.HavePackVA && s.HavePackPower);
  // Volts times amperes over 1000 gives kilowatts: 374.88 × -2.4 / 1000 = -0.899712. The sign of
  // the current is kept.
  EXPECT_NEAR(s.PackPower, 374.88 * -2.4 / 1000, 1e-9);
  EXPECT_EQ(s.BeginningOfLifeSource, "BMS - zweryfikowany odczyt");
  EXPECT_TRUE(s.HaveEnergy && s.HaveNominalFull && s.HaveEnergyBuffer);
  EXPECT_NEAR(s.IsolationMOhm, 2.35, 1e-12);
  EXPECT_EQ(s.ChargeLimitUnit, "A");
  // HaveLimits is set although the regeneration limit is missing, so it does not promise that each
  // limit is there. Code that prints one limit must look at that limit's own flag.
  EXPECT_TRUE(s.HaveLimits && s.HaveChargeLimit && s.HaveDischargeLimit && !s.HaveRegenLimit);
  EXPECT_EQ(s.GroupCount, 96);
  EXPECT_EQ(s.ValidGroupCount, 96);
  EXPECT_EQ(s.MinGroup, 42);
  EXPECT_EQ(s.ActiveAlerts, (std::vector<std::string>{"BMS_a017_SW_Brick_OV", "BMS_a066_SW_Heater_Cur_Sense"}));
  EXPECT_FALSE(s.HaveDirectSOH || s.HaveHVStatus || s.HaveHVIL || s.HaveBMSState);
  EXPECT_TRUE(s.ManufacturerValues.empty());
}

// Without a direct reading the lowest state of charge is used instead, but only above zero: 0
// leaves the value absent and 12.5 is taken over.
TEST(TeslaCapture, StateOfCharge) {
  TeslaCaptureInput in = testing::teslaModel3YRecords();
  in.bms.haveSOC = false;
  in.bms.socMin = 0;
  EXPECT_FALSE(tesla(in).HaveSOC);
  in.bms.socMin = 12.5;
  EXPECT_TRUE(tesla(in).HaveSOC);
  EXPECT_EQ(tesla(in).SOC, 12.5);
}

TEST(TeslaCapture, GroupRules) {
  TeslaCaptureInput in = testing::teslaModel3YRecords(96);
  // A reference into the input, so the changes add up from one capture to the next within this
  // test.
  auto& m = in.bms;
  m.brickCommittedVoltages[4] = 3.0;  // groups 5 and 9 share the lowest voltage
  m.brickCommittedVoltages[8] = 3.0;
  m.brickCommittedVoltages[10] = 1.5;
  m.brickCommittedVoltages[11] = 5.0;
  m.brickCommittedVoltages[12] = 5.0001;
  // A default time point marks a group that was never read. Its voltage is still in the array but
  // must not be counted.
  m.brickCommittedSeen[13] = TimePoint{};
  m.brickCommittedVoltages[14] = kNaN;
  const BatteryReportSnapshot s = tesla(in);
  EXPECT_EQ(s.MinGroup, 11);  // 1.5 V is valid and lowest
  EXPECT_EQ(s.MaxGroup, 12);  // 5.0 V is valid and highest
  // Of 96 groups three drop out: index 12 above 5.0 V, index 13 never seen and index 14 not a
  // number. Group numbers are index + 1, hence group 11 for index 10.
  EXPECT_EQ(s.ValidGroupCount, 93);
  EXPECT_EQ(s.GroupVoltages[12], 0.0);
  EXPECT_EQ(s.GroupVoltages[13], 0.0);
  EXPECT_EQ(s.GroupVoltages[14], 0.0);

  // With 1.5 V gone the lowest value is 3.0 V, shared by groups 5 and 9, and the lower number is
  // reported. The highest is still 5.0 V, so the difference is 2.0 V.
  m.brickCommittedVoltages[10] = 3.9;
  const BatteryReportSnapshot tie = tesla(in);
  EXPECT_EQ(tie.MinGroup, 5);
  EXPECT_NEAR(tie.DeltaV, 5.0 - 3.0, 1e-12);

  m.brickCommittedCount = 0;
  m.brickStableCount = 0;
  const BatteryReportSnapshot none = tesla(in);
  EXPECT_TRUE(none.GroupVoltages.empty());
  EXPECT_EQ(none.GroupCount, 0);
  EXPECT_EQ(none.ValidGroupCount, 0);
  EXPECT_EQ(none.MinGroupV, 0.0);

  m.brickCommittedCount = 0;
  // With no committed count the stable count decides how many groups there are, and 200 is cut to
  // the size of the arrays.
  m.brickStableCount = 200;  // never more than the committed arrays hold
  EXPECT_EQ(tesla(in).GroupCount, kTeslaGroupSlots);
}

TEST(TeslaCapture, VehicleName) {
  struct Case {
    std::string carType, platform, want;
  };
  // The car type, trimmed, wins over a platform that contradicts it. The platform is asked only
  // when the type is empty, and its case matters: "3Y" is known, "3y" is not.
  const Case cases[] = {
      {"3", "SX", "Tesla Model 3"},  {" Y ", "3Y", "Tesla Model Y"}, {"S", "", "Tesla Model S"},
      {"X", "", "Tesla Model X"},    {"", "SX", "Tesla Legacy S/X"}, {"", "3Y", "Tesla 3/Y"},
      {"", "3y", "Tesla - nierozpoznany model"},
  };
  for (const auto& c : cases) {
    TeslaCaptureInput in = testing::teslaModel3YRecords();
    in.vitals.carType = c.carType;
    in.platform = c.platform;
    EXPECT_EQ(tesla(in).Vehicle, c.want) << c.carType << "/" << c.platform;
  }
}

TEST(TeslaCapture, NonFiniteValuesCountAsAbsent) {
  TeslaCaptureInput in = testing::teslaModel3YRecords();
  in.bms.packVoltage = kNaN;
  in.bms.nominalFull = std::numeric_limits<double>::infinity();
  in.bms.minTemperature = kNaN;
  in.bms.maxChargeA = kNaN;
  in.bms.isolationKOhm = kNaN;
  const BatteryReportSnapshot s = tesla(in);
  // Power and the voltage-current pair both need the voltage, so losing it takes them along.
  // Temperatures and limits below keep their group flag while one member is left.
  EXPECT_FALSE(s.HavePackVoltage || s.HavePackVA || s.HavePackPower);
  EXPECT_FALSE(s.HaveNominalFull);
  EXPECT_TRUE(s.HaveEnergy);  // the other energy values stay
  EXPECT_FALSE(s.HaveMinTemp);
  EXPECT_TRUE(s.HaveMaxTemp && s.HaveTemps);
  EXPECT_FALSE(s.HaveChargeLimit);
  EXPECT_TRUE(s.HaveDischargeLimit && s.HaveLimits);
  EXPECT_FALSE(s.HaveIsolation);
}

TEST(TeslaCapture, TwoCapturesOfOneStateAreEqual) {
  const TeslaCaptureInput in = testing::teslaModel3YRecords();
  EXPECT_EQ(tesla(in), tesla(in));
  EXPECT_EQ(captureUniversalBatteryReportSnapshot(testing::nissanLeafBrandSnapshot(), context()),
            captureUniversalBatteryReportSnapshot(testing::nissanLeafBrandSnapshot(), context()));
}

// Builds a reading that is marked valid, so a test can show that the capture still rejects it for
// its content, such as a health of 101 or NaN.
multibrand::NumberValue valid(double v, std::string unit = "", std::string source = "") {
  return multibrand::NumberValue{v, true, std::move(unit), std::move(source), {}};
}

TEST(BrandCapture, CopiesTheBrandSnapshot) {
  const BatteryReportSnapshot s = captureUniversalBatteryReportSnapshot(testing::nissanLeafBrandSnapshot(), context());
  EXPECT_EQ(s.Brand, "NISSAN");
  EXPECT_EQ(s.Vehicle, "Nissan Leaf ZE1");
  EXPECT_EQ(s.PlatformSource, "Nissan Leaf LBC UDS");
  EXPECT_EQ(s.VIN, "SJNFAAZE1U0012345");
  EXPECT_EQ(s.OdometerKM, 73210);
  EXPECT_TRUE(s.HaveDirectSOH);
  EXPECT_EQ(s.SOHSource, "LBC group 0x01 SOH");
  EXPECT_TRUE(s.HavePackPower);  // from voltage and current
  EXPECT_TRUE(s.HaveEnergy);
  EXPECT_EQ(s.MinTemp, 18.0);
  EXPECT_EQ(s.MaxTemp, 20.5);
  EXPECT_EQ(s.RegenLimitUnit, " kW ");  // unchanged outside Renault
  EXPECT_EQ(s.GroupCount, 96);
  EXPECT_EQ(s.ActiveAlerts, (std::vector<std::string>{"P0AA6 — High voltage isolation <fault> & check"}));
  ASSERT_EQ(s.ManufacturerValues.size(), 20u);
  EXPECT_EQ(s.ManufacturerValues.front().Name, "LBC value 01");
  EXPECT_TRUE(s.HaveHVStatus);
}

TEST(BrandCapture, Rules) {
  multibrand::BatterySnapshot b;
  b.Brand = "NISSAN";
  b.SOH = valid(101);
  b.OdometerKM = valid(kNaN);
  b.PackVoltage = valid(kNaN);
  b.MinTemperature = valid(25);
  // The list of sensors decides over the single minimum of 25: the valid readings 19 and 30 give
  // the range, and -50 is skipped because it is not valid.
  b.Temperatures = {{1, 19, true, "", "", {}}, {2, 30, true, "", "", {}}, {3, -50, false, "", "", {}}};
  b.DTCs = {{"P1", "", "", "", "", {}}, {"", " Isolation ", "", "", "", {}}, {"  ", "", "", "", "", {}}};
  b.HVIL = {" ", true, "", {}};
  for (int i = 1; i <= 88; ++i) b.CellVoltages.push_back({i, 3.7, true, "V", "", {}});
  b.CellVoltages.push_back({0, 3.0, true, "V", "", {}});      // index 0 is ignored
  b.CellVoltages.push_back({7, 1.2, true, "V", "", {}});      // below the brand window: the earlier 3.7 V stays
  b.CellVoltages.push_back({9, 3.6, true, "V", "", {}});      // read again: the last reading wins, counted once
  b.CellVoltages.push_back({120, 3.6, false, "V", "", {}});   // not valid: no effect on the count
  ReportCaptureContext ctx = context();
  // Stands in for the brand's own odometer, which is NaN here and so counts as absent.
  ctx.odometerKm = 1234.5;
  const BatteryReportSnapshot s = captureUniversalBatteryReportSnapshot(b, ctx);
  EXPECT_FALSE(s.HaveDirectSOH);
  EXPECT_EQ(s.OdometerKM, 1234.5);
  EXPECT_FALSE(s.HavePackVoltage);
  EXPECT_EQ(s.MinTemp, 19);
  EXPECT_EQ(s.MaxTemp, 30);
  EXPECT_EQ(s.ActiveAlerts, (std::vector<std::string>{"P1", "Isolation"}));
  // A valid but blank HVIL text keeps its flag and gives an empty string. The Renault test below
  // expects a blank BMS state to lose its flag.
  EXPECT_TRUE(s.HaveHVIL);
  EXPECT_EQ(s.HVIL, "");
  EXPECT_EQ(s.GroupCount, 88);
  EXPECT_EQ(s.ValidGroupCount, 88);
  EXPECT_EQ(s.GroupVoltages[6], 3.7);
  EXPECT_EQ(s.GroupVoltages[8], 3.6);
  // Cell 9 at 3.6 V is the lowest, since the 3.0 V belonged to index 0 and the 1.2 V was refused.
  // The invalid cell 120 does not stretch the count beyond 88 either.
  EXPECT_EQ(s.MinGroup, 9);
  EXPECT_EQ(s.CreatedAt, ctx.now);  // the brand snapshot carried no time
}

TEST(RenaultCapture, Differences) {
  multibrand::BatterySnapshot b = testing::renaultZoeBrandSnapshot();
  // This function writes its own brand, whatever the snapshot says, and fills a blank model or
  // platform with its own names.
  b.Brand = "OTHER";
  b.Model = " ";
  b.Platform = "";
  b.CellVoltages.push_back({97, 1.2, true, "V", "", {}});  // valid for Renault
  b.CellVoltages.push_back({98, 5.2, true, "V", "", {}});
  b.ChargeLimit = valid(22, " kW ");
  b.BMSState = {"  ", true, "", {}};
  b.DTCs.push_back({"B100", "Cell", "stored", "", "", {}});
  b.ManufacturerValues[" Zeta "] = valid(1, " V ", " LBC ");
  const BatteryReportSnapshot s = captureRenaultBatteryReport(b, context());
  EXPECT_EQ(s.Brand, "Renault");
  EXPECT_EQ(s.CreatedAt, context().now);
  EXPECT_EQ(s.Vehicle, "Renault Zoe");
  EXPECT_EQ(s.Platform, "Renault Zoe — profil odkrywczy");
  EXPECT_EQ(s.SOHSource, "Renault decoder profile");
  EXPECT_EQ(s.ChargeLimitUnit, "kW");
  EXPECT_FALSE(s.HaveBMSState);
  EXPECT_TRUE(s.HaveHVIL);
  // The fixture's 96 cells and the two added here, 1.2 V and 5.2 V, all count. The same 1.2 V
  // makes cell 97 the lowest.
  EXPECT_EQ(s.GroupCount, 98);
  EXPECT_EQ(s.ValidGroupCount, 98);
  EXPECT_EQ(s.MinGroup, 97);
  // The parts of a trouble code are joined with single spaces and empty parts leave no gap. The
  // code added last comes out first.
  EXPECT_EQ(s.ActiveAlerts, (std::vector<std::string>{"B100 Cell stored", "Isolation active"}));
  ASSERT_EQ(s.ManufacturerValues.size(), 4u);
  EXPECT_EQ(s.ManufacturerValues.front().Name, "Zeta");
  EXPECT_EQ(s.ManufacturerValues.front().Unit, "V");
  EXPECT_EQ(s.ManufacturerValues.front().Source, "LBC");
}

// The brand field stays empty in both calls: which voltages are accepted depends on the function
// called, not on the brand in the data.
TEST(RenaultCapture, NissanRejectsWhatRenaultAccepts) {
  multibrand::BatterySnapshot b;
  b.CellVoltages = {{1, 1.2, true, "V", "", {}}, {2, 3.7, true, "V", "", {}}};
  EXPECT_EQ(captureRenaultBatteryReport(b, context()).ValidGroupCount, 2);
  EXPECT_EQ(captureUniversalBatteryReportSnapshot(b, context()).ValidGroupCount, 1);
}

}  // namespace
}  // namespace twk
