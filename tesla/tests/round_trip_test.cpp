// The simulated Teslas' frames, fed through the decoders, give back their truth.
#include <gtest/gtest.h>

#include <chrono>
#include <cmath>
#include <set>
#include <string>

#include "common/errorf.h"
#include "link/signal_map.h"
#include "sim/tesla/legacy_sx_vehicle.h"
#include "sim/tesla/model3y_vehicle.h"
#include "tesla/bms_decoder.h"
#include "tesla/vehicle_decoder.h"
#include "testsupport/tesla_rig.h"

namespace twk {
namespace {

using sim::SimTime;
using sim::ms;
using std::chrono::milliseconds;
using testing::TeslaRig;


// What the drain does with each frame, on private records.
struct Receiver {
  // Decoder state, vitals and published values live in the rig and last as long as the Receiver,
  // so several drive calls, or two cars in turn, build on the same records.
  TeslaRig rig;
  CompiledSignalList signals;
  int frames = 0;

  // Each frame passes the BMS, vitals and signal decoders before the next one is looked at, so the
  // order of the batch is the order in which the records change.
  void take(const std::vector<CANFrame>& batch) {
    for (const CANFrame& f : batch) {
      decodeTeslaBMSFrameLocked(f, rig.ctx());
      decodeTeslaVehicleVitalsFrameLocked(f, rig.ctx());
      decodeFrameLocked(f, signals, rig.values);
      ++frames;
    }
  }
  double hv(const char* name) const {
    const DecodedValue* v = rig.hv(name);
    // NAN compares unequal to everything, so EXPECT_NEAR and EXPECT_DOUBLE_EQ fail on a value that
    // was never published.
    return v ? v->Value : NAN;
  }
};

// Runs a node for a while in 10 ms steps; with `request`, acts as the tester
// that repeats the car's own 0x333 with bit 0x08 every 500 ms.
void drive(sim::SimNode& node, Receiver& rx, SimTime from, SimTime to, bool request = false) {
  // Both ends are polled: 0 to 3000 ms makes 301 steps. A caller that continues a run therefore
  // starts 10 ms after the former end.
  SimTime nextRequest = from;
  for (SimTime now = from; now <= to; now += ms(10)) {
    std::vector<CANFrame> batch;
    node.poll(now, batch);
    rx.take(batch);
    if (request && now >= nextRequest) {
      // Advanced before the check below: until a 0x333 has been received there are no bytes to
      // copy, so that try is skipped and the next comes 500 ms later.
      nextRequest = now + ms(500);
      if (isZeroTime(rx.rig.bms.last333At)) continue;
      CANFrame req;
      req.ID = 0x333;
      req.Direction = FrameDirection::TX;
      // Works on a copy and adds the one bit, 0x40 becoming 0x48 for instance; the simulated car
      // refuses a request in which anything else differs from its own frame.
      std::array<uint8_t, 5> payload = rx.rig.bms.last333;
      payload[0] |= 0x08;
      req.Data.assign(payload);
      node.receive(req, now);
      rx.take({req});  // recorded as sent: the decoders pass it over
    }
  }
}

std::set<std::string> alertNames(const DecodedValues& values) {
  std::set<std::string> out;
  for (const DecodedValue& v : values.snapshot()) {
    // A set ignores the order of publication, and comparing it whole also catches an alert that
    // should not be active.
    if (v.Section == "Alerty / DTC") out.insert(v.Name);
  }
  return out;
}

void expectGroups(const Receiver& rx, const std::vector<double>& truth) {
  const TeslaBMSState& s = rx.rig.bms;
  // A failing ASSERT leaves only this helper, and the caller goes on. It keeps the loops below
  // from comparing slots when the count is already wrong.
  ASSERT_EQ(s.brickCommittedCount, static_cast<int>(truth.size()));
  EXPECT_EQ(s.brickStableCount, static_cast<int>(truth.size()));
  EXPECT_DOUBLE_EQ(rx.hv("Liczba grup napięciowych"), static_cast<double>(truth.size()));
  for (std::size_t i = 0; i < truth.size(); ++i) {
    EXPECT_NEAR(s.brickCommittedVoltages[i], truth[i], 0.001) << "group " << i + 1;
    // Published names count from one with three digits: index 0 is "Grupa G001".
    const std::string name = fmt::format("Grupa G{:03d}", i + 1);
    EXPECT_NEAR(rx.hv(name.c_str()), truth[i], 0.001) << name;
  }
  // Slots past the count must be zero, or groups of a longer pack seen before would linger
  // unnoticed.
  for (std::size_t i = truth.size(); i < kTeslaGroupSlots; ++i) EXPECT_EQ(s.brickCommittedVoltages[i], 0.0);
}

void expectEnergy(const Receiver& rx, const sim::TeslaEnergyTruth& e, double step) {
  const TeslaBMSState& s = rx.rig.bms;
  ASSERT_TRUE(s.haveEnergy);
  // Rounding to the nearest step is off by at most half of it, 0.05 for a step of 0.1 and 0.01 for
  // 0.02; the 1e-9 absorbs floating-point noise at the exact half.
  const double tol = step / 2 + 1e-9;
  EXPECT_NEAR(s.nominalFull, e.nominalFull, tol);
  EXPECT_NEAR(s.nominalRemain, e.nominalRemain, tol);
  EXPECT_NEAR(s.idealRemain, e.idealRemain, tol);
  EXPECT_NEAR(s.expectedRemain, e.expectedRemain, tol);
  EXPECT_NEAR(s.energyBuffer, e.energyBuffer, tol);
  EXPECT_NEAR(s.energyToCharge, e.energyToCharge, tol);
  EXPECT_NEAR(rx.hv("Energia nominalna pełnego pakietu"), e.nominalFull, tol);
  EXPECT_NEAR(rx.hv("Energia nominalna pozostała"), e.nominalRemain, tol);
  EXPECT_NEAR(rx.hv("Energia idealna pozostała"), e.idealRemain, tol);
  EXPECT_NEAR(rx.hv("Energia oczekiwana pozostała"), e.expectedRemain, tol);
  EXPECT_NEAR(rx.hv("Bufor energii"), e.energyBuffer, tol);
  EXPECT_NEAR(rx.hv("Energia do pełnego naładowania"), e.energyToCharge, tol);
}

void expectModel3YTruth(const Receiver& rx, const sim::Model3YTruth& t) {
  const TeslaBMSState& s = rx.rig.bms;
  const VehicleVitalsState& v = rx.rig.vitals;
  expectGroups(rx, t.groupVolts);
  EXPECT_EQ(s.platform, "3Y");
  // The VIN is the expected source even though 0x401 frames, which can name the platform by
  // themselves, arrive in the same run.
  EXPECT_EQ(s.platformSource, "VIN");
  EXPECT_TRUE(s.havePackVA);
  EXPECT_NEAR(s.packVoltage, t.packVolts, 0.005);
  EXPECT_NEAR(s.packCurrent, t.packAmps, 0.05);
  EXPECT_NEAR(rx.hv("Napięcie pakietu"), t.packVolts, 0.005);
  EXPECT_NEAR(rx.hv("Prąd pakietu"), t.packAmps, 0.05);
  EXPECT_TRUE(s.haveSOC);
  EXPECT_NEAR(s.socMin, t.socMin, 0.05);
  EXPECT_NEAR(s.socUI, t.socUI, 0.05);
  EXPECT_NEAR(s.socMax, t.socMax, 0.05);
  EXPECT_NEAR(s.socAverage, t.socAverage, 0.05);
  EXPECT_TRUE(s.haveTemps);
  EXPECT_DOUBLE_EQ(s.minTemperature, t.tempMin);
  EXPECT_DOUBLE_EQ(s.maxTemperature, t.tempMax);
  EXPECT_TRUE(s.haveLimits);
  EXPECT_NEAR(s.minPackLimit, t.minPackLimit, 0.005);
  EXPECT_NEAR(s.maxPackLimit, t.maxPackLimit, 0.005);
  EXPECT_NEAR(s.maxChargeA, t.maxChargeA, 0.05);
  EXPECT_NEAR(s.maxDischargeA, t.maxDischargeA, 0.064);
  EXPECT_EQ(s.contactorState, t.contactorState);
  EXPECT_EQ(s.mainState, t.mainState);
  EXPECT_EQ(s.hvState, t.hvState);
  EXPECT_EQ(s.fcContactorState, t.fcContactorState);
  EXPECT_EQ(s.hvilStatus, t.hvilStatus);
  EXPECT_DOUBLE_EQ(s.isolationKOhm, t.isolationKOhm);
  EXPECT_NEAR(rx.hv("Rezystancja izolacji"), t.isolationKOhm / 1000, 1e-9);
  EXPECT_DOUBLE_EQ(s.chargePowerAvailable, t.chargePowerKW);
  EXPECT_EQ(s.notEnoughPowerForDrive, t.notEnoughPowerForDrive);
  EXPECT_EQ(s.dcdc12VSupportStatus, t.dcdc12VSupportStatus);
  EXPECT_EQ(s.dcdcFaulted, t.dcdcFaulted);
  EXPECT_NEAR(s.dcdcLVOutputCurrent, t.dcdcLVOutputCurrent, 0.05);
  EXPECT_NEAR(s.dcdcLVBusVoltage, t.dcdcLVBusVoltage, 0.0196);
  EXPECT_NEAR(s.hvilInVoltage, t.hvilInVoltage, 0.0005);
  EXPECT_NEAR(s.maxRegenKW, t.maxRegenKW, 0.005);
  EXPECT_NEAR(rx.hv("Maks. moc rekuperacji"), t.maxRegenKW, 0.005);
  EXPECT_NEAR(rx.hv("Maks. moc rozładowania"), t.maxDischargeKW, 0.0065);
  EXPECT_EQ(s.reservedConfig0, t.reservedConfig0);
  EXPECT_DOUBLE_EQ(s.packMass, t.packMassKg);
  EXPECT_NEAR(s.beginningOfLifeEnergy, t.beginningOfLifeKWh, 0.05);
  EXPECT_TRUE(s.haveBrickRange);
  // minmax_element returns the first of equal minima but the last of equal maxima, so with a tie
  // for the highest voltage the expected number is the later group. The + 1 further down turns the
  // offset into a group number.
  const auto [lo, hi] = std::minmax_element(t.groupVolts.begin(), t.groupVolts.end());
  EXPECT_NEAR(s.minBrick, *lo, 0.001);
  EXPECT_NEAR(s.maxBrick, *hi, 0.001);
  EXPECT_EQ(s.minBrickNumber, lo - t.groupVolts.begin() + 1);
  EXPECT_EQ(s.maxBrickNumber, hi - t.groupVolts.begin() + 1);
  EXPECT_GT(rx.rig.rx333.load(), 0u);

  EXPECT_EQ(v.vin, t.vin);
  // carType, and below displayState, driveRail and bmsState, are fixed expectations and not taken
  // from the truth, so a sample with another model or state needs them changed here.
  EXPECT_EQ(v.carType, "3");
  EXPECT_NEAR(v.odometerKm, t.odometerKm, 0.05);
  EXPECT_NEAR(v.speedKph, t.speedKph, 0.04);
  EXPECT_EQ(v.gear, std::string(1, t.gear));
  EXPECT_DOUBLE_EQ(v.rangeMiles, t.rangeMiles);
  EXPECT_NEAR(v.lvVoltage, t.lvVolts, 0.0028);
  ASSERT_TRUE(v.haveLVCurrent);
  EXPECT_NEAR(v.lvCurrent, t.lvAmps, 0.0025);
  EXPECT_EQ(v.displayState, "ON / READY");
  EXPECT_EQ(v.accRail, t.accRail);
  EXPECT_EQ(v.hvacRail, t.hvacRail);
  EXPECT_TRUE(v.driveRail);
  EXPECT_EQ(v.bmsState, "DRIVE");
  EXPECT_EQ(v.packEnergyClass, t.packEnergyClass);
  EXPECT_EQ(v.birthday, TimePoint(std::chrono::seconds(t.birthdaySeconds)));
  EXPECT_EQ(alertNames(rx.rig.values), std::set<std::string>(t.activeAlerts.begin(), t.activeAlerts.end()));
}

struct Model3YVariant {
  const char* name;
  int groups;
  sim::EnergyLayout352 layout;
  sim::TeslaEnergyTruth energy;  // nominal full 0: the sample's
};

// Older-layout sets whose byte 0 reads as a newer-layout multiplexer: 77.0 kWh
// gives byte 0 = 2; a nearly empty 76.9 kWh pack gives byte 0 = 1 and the rest
// of the frame a plausible multiplexer-1 frame.
const sim::TeslaEnergyTruth kLooksLikeMux2{77.0, 54.2, 53.1, 51.5, 2.9, 21.7, false};
// Raw 769 is 0x301, whose low byte is 1, and raw 770 above is 0x302; byte 0 of the older layout
// holds just the low eight bits of full energy.
const sim::TeslaEnergyTruth kLooksLikeMux1{76.9, 5.0, 5.2, 4.0, 2.9, 70.4, false};

class Model3YRoundTrip : public ::testing::TestWithParam<Model3YVariant> {};

TEST_P(Model3YRoundTrip, DecodersGiveBackTheTruth) {
  const Model3YVariant& p = GetParam();
  sim::Model3YTruth truth = sim::sampleModel3Y(p.groups);
  truth.energyLayout = p.layout;
  if (p.energy.nominalFull > 0) truth.energy = p.energy;
  sim::Model3YVehicle car(truth);
  Receiver rx;
  drive(car, rx, SimTime{0}, ms(3000));
  expectModel3YTruth(rx, truth);
  const bool older = p.layout == sim::EnergyLayout352::Older;
  EXPECT_EQ(rx.rig.bms.energyFormatNew, !older);
  expectEnergy(rx, truth.energy, older ? 0.1 : 0.02);
  EXPECT_GT(rx.frames, 3000);
}

// The group counts cover the different endings of a 0x401 pass: 96 and 108 divide by three and
// need the next multiplexer 0, 98 leaves a last frame of two groups and 106 one of a single group.
INSTANTIATE_TEST_SUITE_P(
    Variants, Model3YRoundTrip,
    ::testing::Values(Model3YVariant{"96 groups", 96, sim::EnergyLayout352::Newer, {}},
                      Model3YVariant{"98 groups", 98, sim::EnergyLayout352::Newer, {}},
                      Model3YVariant{"106 groups", 106, sim::EnergyLayout352::Newer, {}},
                      Model3YVariant{"108 groups", 108, sim::EnergyLayout352::Newer, {}},
                      Model3YVariant{"older energy layout", 96, sim::EnergyLayout352::Older, {}},
                      Model3YVariant{"older layout, byte 0 looks like multiplexer 2", 108,
                                     sim::EnergyLayout352::Older, kLooksLikeMux2},
                      Model3YVariant{"older layout, byte 0 looks like multiplexer 1", 98,
                                     sim::EnergyLayout352::Older, kLooksLikeMux1}),
    [](const ::testing::TestParamInfo<Model3YVariant>& info) {
      // GoogleTest accepts only letters, digits and underscores in a parameter name and wants the
      // names unique, so "96 groups" becomes 96_groups.
      std::string n;
      // The cast matters because isalnum is undefined for a negative char.
      for (char c : std::string(info.param.name)) n += std::isalnum(static_cast<unsigned char>(c)) ? c : '_';
      return n;
    });

TEST(Model3YRoundTrip, TrapFrameIsReallyAmbiguous) {
  // The older-layout frame of 76.9 kWh reads as a plausible multiplexer-1
  // frame of the newer layout; alone it must not switch the layout.
  sim::Model3YTruth truth = sim::sampleModel3Y(96);
  truth.energyLayout = sim::EnergyLayout352::Older;
  truth.energy = kLooksLikeMux1;
  sim::Model3YVehicle car(truth);
  Receiver rx;
  drive(car, rx, SimTime{0}, ms(2500));
  // The multiplexer 1 variant above rests on this: the frame does pass as a candidate, and only
  // the lack of a multiplexer 0 partner holds the switch back.
  EXPECT_TRUE(rx.rig.bms.energyNewMux1Candidate);
  EXPECT_FALSE(rx.rig.bms.energyFormatNew);
}

TEST(Model3YRoundTrip, CellFramesOnlyWhileTheTesterAsks) {
  sim::Model3YTruth truth = sim::sampleModel3Y(108);
  truth.cellFrames = sim::CellFrames::OnRequest;
  sim::Model3YVehicle car(truth);
  Receiver rx;
  drive(car, rx, SimTime{0}, ms(2000));
  EXPECT_EQ(rx.rig.rx401.load(), 0u);
  EXPECT_EQ(rx.rig.bms.brickCommittedCount, 0);
  EXPECT_EQ(rx.rig.bms.platform, "3Y");  // from the VIN

  // Requests go out at 2010, 2510 and so on up to 4510 ms, closer together than the 1.5 s a
  // request lasts, so the cell frames do not lapse in between.
  drive(car, rx, ms(2010), ms(5000), /*request=*/true);
  EXPECT_GT(rx.rig.rx401.load(), 0u);
  expectModel3YTruth(rx, truth);

  const uint64_t asked = rx.rig.rx401.load();
  // The last request, at 4510 ms, stays valid to 6010 ms. About a second of cell frames may
  // therefore still come, which the bound of 150 allows for, and by 7000 ms the count has settled.
  drive(car, rx, ms(5010), ms(7000));  // the tester stops: the frames stop within 1.5 s
  const uint64_t afterStop = rx.rig.rx401.load();
  EXPECT_LE(afterStop - asked, 150u);
  drive(car, rx, ms(7010), ms(9000));
  EXPECT_EQ(rx.rig.rx401.load(), afterStop);
  EXPECT_FALSE(car.cellFramesActive(ms(9000)));
}

// Only the car's own frame with bit 0x08 added, and nothing else changed, counts as a request.
TEST(Model3YRoundTrip, OnlyAWellFormedRequestOpensTheCellFrames) {
  struct Case {
    const char* name;
    uint32_t id;
    bool extended;
    std::vector<uint8_t> data;
    bool opens;
  };
  // The sample's own 0x333 is 40 00 20 00 00, and each refused row departs from the good request
  // in one respect: no 0x08, a changed byte 2, bit 0x01 added, the length, the frame format or the
  // identifier. If the sample's own bytes change, this table has to follow.
  const Case cases[] = {
      {"the car's frame with 0x08", 0x333, false, {0x48, 0x00, 0x20, 0x00, 0x00}, true},
      {"without 0x08", 0x333, false, {0x40, 0x00, 0x20, 0x00, 0x00}, false},
      {"another bit changed", 0x333, false, {0x48, 0x00, 0x21, 0x00, 0x00}, false},
      {"a charge request bit added", 0x333, false, {0x49, 0x00, 0x20, 0x00, 0x00}, false},
      {"eight bytes", 0x333, false, {0x48, 0x00, 0x20, 0x00, 0x00, 0x00, 0x00, 0x00}, false},
      {"extended identifier", 0x333, true, {0x48, 0x00, 0x20, 0x00, 0x00}, false},
      {"other identifier", 0x334, false, {0x48, 0x00, 0x20, 0x00, 0x00}, false},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    sim::Model3YTruth truth = sim::sampleModel3Y(96);
    truth.cellFrames = sim::CellFrames::OnRequest;
    sim::Model3YVehicle car(truth);
    CANFrame req;
    req.ID = c.id;
    req.Extended = c.extended;
    req.Data.assign(c.data);
    // The request is judged without any poll before it, so the car need not have sent its 0x333
    // first.
    car.receive(req, ms(1000));
    EXPECT_EQ(car.cellFramesActive(ms(1000)), c.opens);
    // Received at 1000 ms, a good request holds up to and including 2500 ms and is over at 2501.
    EXPECT_EQ(car.cellFramesActive(ms(2500)), c.opens) << "open for 1.5 s";
    EXPECT_FALSE(car.cellFramesActive(ms(2501)));
  }
}

void expectLegacySXTruth(const Receiver& rx, const sim::LegacySXTruth& t) {
  const TeslaBMSState& s = rx.rig.bms;
  const VehicleVitalsState& v = rx.rig.vitals;
  expectGroups(rx, t.groupVolts);
  EXPECT_EQ(s.platform, "SX");
  EXPECT_EQ(s.platformSource, "VIN");
  EXPECT_GT(rx.rig.rx6F2.load(), 0u);
  EXPECT_TRUE(s.havePackVA);
  EXPECT_NEAR(s.packVoltage, t.packVolts, 0.005);
  EXPECT_NEAR(s.packCurrent, t.packAmps, 0.05);
  EXPECT_NEAR(rx.hv("Temperatura ujemnego zacisku HV"), t.hvMinusTempC, 0.05);
  EXPECT_TRUE(s.haveSOC);
  EXPECT_NEAR(s.socMin, t.socMin, 0.05);
  EXPECT_NEAR(s.socUI, t.socUI, 0.05);
  expectEnergy(rx, t.energy, 0.1);
  EXPECT_NEAR(rx.hv("Energia rozładowana łącznie"), t.dischargedTotalKWh, 0.0005);
  EXPECT_NEAR(rx.hv("Energia naładowana łącznie"), t.chargedTotalKWh, 0.0005);
  EXPECT_EQ(s.legacyBMSHWID, t.bmsHWID);
  EXPECT_EQ(s.legacyPackConfig, t.packConfig);
  EXPECT_TRUE(s.haveLegacyPackParallel);
  // The expected value is computed by legacySXParallelForPackConfig itself, so this shows that the
  // state agrees with that function, not that the function's answers are right.
  EXPECT_EQ(s.legacyPackParallel, legacySXParallelForPackConfig(t.packConfig).parallel);
  EXPECT_EQ(v.vin, t.vin);
  EXPECT_EQ(v.carType, "S");
  EXPECT_NEAR(v.odometerKm, t.odometerKm, 0.001);
  EXPECT_NEAR(v.speedKph, t.speedKph, 0.081);
  EXPECT_EQ(v.gear, std::string(1, t.gear));
  // Nothing of the 3/Y decoders was touched.
  EXPECT_FALSE(s.haveLimits);
  EXPECT_FALSE(s.haveStatus);
}

TEST(LegacySXRoundTrip, ElevenBitEnergyFields) {
  const sim::LegacySXTruth truth = sim::sampleLegacySX();
  sim::LegacySXVehicle car(truth);
  Receiver rx;
  drive(car, rx, SimTime{0}, ms(3000));
  expectLegacySXTruth(rx, truth);
}

TEST(LegacySXRoundTrip, TenBitEnergyFields) {
  // The 10-bit width is recognised when the 11-bit reading fails the gate:
  // here its remaining energy would read 180.5 kWh of an 81.4 kWh pack.
  sim::LegacySXTruth truth = sim::sampleLegacySX();
  truth.energyWidth = 10;
  // In the 11-bit reading, 538 >> 1 = 269 plus 3 x 512 from the low two bits of the following
  // field gives 1805, the 180.5 kWh named above, far over the limit of 81.4 + 5.
  truth.energy.nominalRemain = 53.8;
  sim::LegacySXVehicle car(truth);
  Receiver rx;
  drive(car, rx, SimTime{0}, ms(3000));
  expectLegacySXTruth(rx, truth);
}

TEST(LegacySXRoundTrip, ModelSAfterAModel3OnTheSameRecords) {
  // A 3/Y session followed by an S/X on the same records: the VIN switches
  // the platform and clears the old car's data.
  sim::Model3YTruth m3 = sim::sampleModel3Y(108);
  sim::Model3YVehicle first(m3);
  Receiver rx;
  drive(first, rx, SimTime{0}, ms(1500));
  ASSERT_EQ(rx.rig.bms.platform, "3Y");
  const sim::LegacySXTruth sx = sim::sampleLegacySX();
  sim::LegacySXVehicle second(sx);
  // Simulated time starts again at zero, so the clock jumps back between the two cars and the
  // switch must not rely on it rising.
  drive(second, rx, SimTime{0}, ms(3000));
  expectLegacySXTruth(rx, sx);
  // The layout choice has to be forgotten with the old car; the two lookups below check the
  // published list, where a leftover limit or a group past 96 would still be shown.
  EXPECT_FALSE(rx.rig.bms.energyFormatNew);
  EXPECT_EQ(rx.rig.hv("Maks. prąd ładowania"), nullptr);
  EXPECT_EQ(rx.rig.hv("Grupa G097"), nullptr);
}

}  // namespace
}  // namespace twk
