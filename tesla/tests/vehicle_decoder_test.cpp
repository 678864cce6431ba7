/*
 * Feeds single packed CAN frames to the vehicle decoder and checks which vitals they set, with
 * what scaling, and which raw values are refused. A table covers the frames that stand alone;
 * separate tests cover the two cases where the decoder must remember something between calls, the
 * 12 V current waiting for its voltage and the VIN arriving in three parts. The platform in the
 * BMS record filters some identifiers, and a finished VIN flows back into that record. A refused
 * frame leaves the earlier vitals as they were.
 */
#include "tesla/vehicle_decoder.h"

#include <gtest/gtest.h>

#include <chrono>
#include <functional>

#include "common/time_format.h"
#include "sim/tesla/frame_pack.h"
#include "testsupport/tesla_rig.h"

namespace twk {
namespace {

using sim::FramePacker;
using std::chrono::milliseconds;
using testing::makeFrame;
using testing::rigTime;
using testing::TeslaRig;

// An empty platform means that the car is not known yet. In that state the layouts of both car
// families are decoded; once a platform is set, the frames belonging to the other family are
// dropped.
struct VitalsCase {
  std::string what;
  std::string platform;
  CANFrame frame;
  std::function<void(const VehicleVitalsState&)> check;
};

class VehicleFrames : public ::testing::TestWithParam<VitalsCase> {};

TEST_P(VehicleFrames, Decode) {
  const VitalsCase& c = GetParam();
  TeslaRig rig;
  // Written straight into the record instead of through the platform setter, because the filter in
  // the decoder reads just this field.
  rig.bms.platform = c.platform;
  decodeTeslaVehicleVitalsFrameLocked(c.frame, rig.ctx());
  SCOPED_TRACE(c.what);
  c.check(rig.vitals);
  // The decoder writes to the vitals record alone. The store of decoded values has to stay empty
  // in every case of the table.
  EXPECT_EQ(rig.values.size(), 0u);  // no decoded values of its own
}

// At namespace scope so that the captureless lambdas below can compare with it. It is the time
// stamp of the frames in the table, and makeFrame uses the same one by default.
const TimePoint T = rigTime();

// Limits are tested on both sides where possible. 0x257 reads raw * 0.08 - 40 km/h, so 437 gives
// -5.04 and is refused while 438 gives -4.96 and passes: the lower limit lies at -5 km/h. 0x356
// reads tenths of a mile per hour, so 1989 is 198.9 mph or 320.1 km/h, just over the upper limit
// of 320. Raw 4095 in 0x257 would be 287.6 km/h, inside both limits, and so has to be refused as a
// marker of its own.
INSTANTIATE_TEST_SUITE_P(
    Layouts, VehicleFrames,
    ::testing::Values(
        VitalsCase{"0x116 speed raw 500 is 0 km/h, gear D", "",
                   FramePacker(4).bits(12, 3, 4).bits(16, 12, 500).frame(0x116, T),
                   [](const VehicleVitalsState& v) {
                     // The speed is raw * 0.05 - 25 mph, so 500 gives 0. Standing still is a valid
                     // reading and must set the flag. The gear sits in the three bits from bit 12,
                     // where 4 means D.
                     EXPECT_TRUE(v.haveSpeed);
                     EXPECT_DOUBLE_EQ(v.speedKph, 0.0);
                     EXPECT_EQ(v.gear, "D");
                     EXPECT_EQ(v.gearAt, T);
                   }},
        VitalsCase{"0x116 speed raw 400 is -8.05 km/h: ignored; gear 0 ignored", "",
                   FramePacker(4).bits(12, 3, 0).bits(16, 12, 400).frame(0x116, T),
                   [](const VehicleVitalsState& v) {
                     // 400 * 0.05 - 25 is -5 mph, or -8.05 km/h, which is below the accepted
                     // range. Speed and gear are judged separately, so a frame may supply one
                     // without the other.
                     EXPECT_FALSE(v.haveSpeed);
                     EXPECT_FALSE(v.haveGear);
                   }},
        VitalsCase{"0x116 raw 1500 is 50 mph", "SX", FramePacker(4).bits(16, 12, 1500).frame(0x116, T),
                   [](const VehicleVitalsState& v) { EXPECT_DOUBLE_EQ(v.speedKph, 80.4672); }},
        VitalsCase{"0x116 dropped on a 3/Y", "3Y", FramePacker(4).bits(16, 12, 1500).frame(0x116, T),
                   [](const VehicleVitalsState& v) { EXPECT_FALSE(v.haveSpeed); }},
        VitalsCase{"0x118 gear R", "3Y", FramePacker(3).bits(21, 3, 2).frame(0x118, T),
                   [](const VehicleVitalsState& v) { EXPECT_EQ(v.gear, "R"); }},
        VitalsCase{"0x212 byte 4 = 0x31 is DRIVE", "", makeFrame(0x212, {0, 0, 0, 0, 0x31}),
                   [](const VehicleVitalsState& v) {
                     // The state is the low nibble of byte 4: 0x31 gives 1, which is DRIVE. The 3
                     // in the upper nibble must not disturb it. The drive rail has no bit of its
                     // own here and follows from the state.
                     EXPECT_EQ(v.bmsState, "DRIVE");
                     EXPECT_TRUE(v.driveRail);
                     EXPECT_TRUE(v.haveDriveRail);
                     EXPECT_EQ(v.bmsStateAt, T);
                   }},
        VitalsCase{"0x212 byte 4 = 0x0C", "", makeFrame(0x212, {0, 0, 0, 0, 0x0C}),
                   [](const VehicleVitalsState& v) {
                     // State 12 has no name and is shown by its number. The drive rail then counts
                     // as known and off, which differs from never received.
                     EXPECT_EQ(v.bmsState, "STATE_12");
                     EXPECT_FALSE(v.driveRail);
                     EXPECT_TRUE(v.haveDriveRail);
                   }},
        VitalsCase{"0x212 dropped on an S/X", "SX", makeFrame(0x212, {0, 0, 0, 0, 0x31}),
                   [](const VehicleVitalsState& v) { EXPECT_FALSE(v.haveBMSState); }},
        VitalsCase{"0x257 speed", "", FramePacker(3).bits(12, 12, 1750).frame(0x257, T),
                   [](const VehicleVitalsState& v) { EXPECT_DOUBLE_EQ(v.speedKph, 100.0); }},
        VitalsCase{"0x257 raw 437 is -5.04 km/h", "", FramePacker(3).bits(12, 12, 437).frame(0x257, T),
                   [](const VehicleVitalsState& v) { EXPECT_FALSE(v.haveSpeed); }},
        VitalsCase{"0x257 raw 438 is -4.96 km/h", "", FramePacker(3).bits(12, 12, 438).frame(0x257, T),
                   [](const VehicleVitalsState& v) { EXPECT_DOUBLE_EQ(v.speedKph, -4.96); }},
        VitalsCase{"0x257 raw 4095 is no value", "", FramePacker(3).bits(12, 12, 4095).frame(0x257, T),
                   [](const VehicleVitalsState& v) { EXPECT_FALSE(v.haveSpeed); }},
        VitalsCase{"0x273 accessory rail", "", makeFrame(0x273, {0x01}),
                   [](const VehicleVitalsState& v) {
                     EXPECT_TRUE(v.accRail);
                     EXPECT_TRUE(v.haveACCRail);
                   }},
        VitalsCase{"0x2F3 climate rail", "", FramePacker(4).bits(26, 3, 2).frame(0x2F3, T),
                   [](const VehicleVitalsState& v) {
                     // The request is a three-bit field from bit 26, and the value 2 already
                     // counts as on, so testing its lowest bit alone would miss it.
                     EXPECT_TRUE(v.hvacRail);
                     EXPECT_EQ(v.hvacRailAt, T);
                   }},
        VitalsCase{"0x33A range 1022 miles", "", FramePacker(2).bits(0, 10, 1022).frame(0x33A, T),
                   [](const VehicleVitalsState& v) { EXPECT_DOUBLE_EQ(v.rangeMiles, 1022.0); }},
        VitalsCase{"0x33A raw 1023 is no value", "", FramePacker(2).bits(0, 10, 1023).frame(0x33A, T),
                   [](const VehicleVitalsState& v) { EXPECT_FALSE(v.haveRange); }},
        VitalsCase{"0x353 0x30", "", makeFrame(0x353, {0x30}),
                   [](const VehicleVitalsState& v) { EXPECT_EQ(v.displayState, "ON / READY"); }},
        VitalsCase{"0x353 0x20", "", makeFrame(0x353, {0x20}),
                   [](const VehicleVitalsState& v) { EXPECT_EQ(v.displayState, "ON"); }},
        VitalsCase{"0x353 0x10", "", makeFrame(0x353, {0x10}),
                   [](const VehicleVitalsState& v) { EXPECT_EQ(v.displayState, "READY"); }},
        VitalsCase{"0x353 0x00", "", makeFrame(0x353, {0x00}),
                   [](const VehicleVitalsState& v) { EXPECT_EQ(v.displayState, "OFF"); }},
        VitalsCase{"0x356 speed", "SX", FramePacker(6).bits(16, 12, 500).frame(0x356, T),
                   [](const VehicleVitalsState& v) { EXPECT_DOUBLE_EQ(v.speedKph, 80.4672); }},
        VitalsCase{"0x356 raw 1989 is above 320 km/h", "", FramePacker(6).bits(16, 12, 1989).frame(0x356, T),
                   [](const VehicleVitalsState& v) { EXPECT_FALSE(v.haveSpeed); }},
        VitalsCase{"0x3B6 odometer", "3Y", FramePacker(4).u32(0, 123456789).frame(0x3B6, T),
                   [](const VehicleVitalsState& v) {
                     // Odometer frames differ in their unit. 0x3B6 counts metres, so 123456789
                     // becomes 123456.789 km, and 0x3F3 counts tenths of a kilometre. 0x562 counts
                     // thousandths of a mile with one mile added: raw 0 gives 1 mile or 1.609344
                     // km, and raw 1000 gives 2 miles.
                     EXPECT_DOUBLE_EQ(v.odometerKm, 123456.789);
                     EXPECT_EQ(v.odometerAt, T);
                   }},
        VitalsCase{"0x3B6 dropped on an S/X", "SX", FramePacker(4).u32(0, 1000).frame(0x3B6, T),
                   [](const VehicleVitalsState& v) { EXPECT_FALSE(v.haveOdometer); }},
        VitalsCase{"0x3D9 speed", "", FramePacker(5).bits(24, 16, 25600).frame(0x3D9, T),
                   [](const VehicleVitalsState& v) { EXPECT_DOUBLE_EQ(v.speedKph, 100.0); }},
        VitalsCase{"0x3F3 odometer", "", FramePacker(3).bits(0, 24, 1234567).frame(0x3F3, T),
                   [](const VehicleVitalsState& v) { EXPECT_DOUBLE_EQ(v.odometerKm, 123456.7); }},
        VitalsCase{"0x3F3 0xFFFFFF is no value", "", makeFrame(0x3F3, {0xFF, 0xFF, 0xFF}),
                   [](const VehicleVitalsState& v) { EXPECT_FALSE(v.haveOdometer); }},
        VitalsCase{"0x562 zero reads one mile", "", FramePacker(4).u32(0, 0).frame(0x562, T),
                   [](const VehicleVitalsState& v) { EXPECT_DOUBLE_EQ(v.odometerKm, 1.609344); }},
        VitalsCase{"0x562 1000 is two miles", "SX", FramePacker(4).u32(0, 1000).frame(0x562, T),
                   [](const VehicleVitalsState& v) { EXPECT_DOUBLE_EQ(v.odometerKm, 3.218688); }},
        VitalsCase{"0x7FF pack energy class", "", makeFrame(0x7FF, {3, 0, 0, 0, 0x22}),
                   [](const VehicleVitalsState& v) {
                     // Byte 0 selects the content of 0x7FF, and 3 is the energy class. It comes
                     // from the low bits of byte 4, so 0x22 gives class 2, while 0x25 gives 5 and
                     // is refused.
                     EXPECT_EQ(v.packEnergyClass, 2);
                     EXPECT_TRUE(v.havePackEnergyClass);
                   }},
        VitalsCase{"0x7FF class 5 is ignored", "", makeFrame(0x7FF, {3, 0, 0, 0, 0x25}),
                   [](const VehicleVitalsState& v) { EXPECT_FALSE(v.havePackEnergyClass); }},
        VitalsCase{"0x7FF birthday in 1970 is ignored", "", makeFrame(0x7FF, {4, 0, 0, 0, 0}),
                   [](const VehicleVitalsState& v) { EXPECT_FALSE(v.haveBirthday); }},
        VitalsCase{"0x7FF birthday", "", FramePacker(5).byte(0, 4).bits(8, 32, 1'600'000'000).frame(0x7FF, T),
                   [](const VehicleVitalsState& v) {
                     // With selector 4, the 32 bits from byte 1 on are seconds since 1970. A raw 0
                     // would be a date in 1970 and is treated as no birthday.
                     EXPECT_TRUE(v.haveBirthday);
                     EXPECT_EQ(v.birthday, TimePoint(std::chrono::seconds(1'600'000'000)));
                     EXPECT_EQ(v.birthdayAt, T);
                   }},
        VitalsCase{"short frames decode nothing", "", makeFrame(0x3B6, {1, 2, 3}),
                   [](const VehicleVitalsState& v) { EXPECT_FALSE(v.haveOdometer); }}));

TEST(VehicleDecoder, TwelveVoltCurrentIsConfirmedByAVoltageFrameWithin50ms) {
  // Byte 0 tells the two layouts of 0x261 apart: 0 carries the signed current in steps of 0.005 A,
  // so -400 is -2.0 A. The cast keeps the two's complement bits.
  const CANFrame current = FramePacker(6).byte(0, 0).u16(2, static_cast<uint16_t>(-400)).frame(0x261, rigTime());
  // The voltage layout has 12 bits from bit 32 in steps of 0.00544368 V, so 2500 is 13.6092 V.
  auto voltage = [](int ms) { return FramePacker(6).byte(0, 1).bits(32, 12, 2500).frame(0x261, rigTime(milliseconds(ms))); };
  {
    TeslaRig rig;
    decodeTeslaVehicleVitalsFrameLocked(current, rig.ctx());
    // A current on its own is held back and not shown until a voltage frame follows in time.
    EXPECT_FALSE(rig.vitals.haveLVCurrent);
    decodeTeslaVehicleVitalsFrameLocked(voltage(50), rig.ctx());
    EXPECT_DOUBLE_EQ(rig.vitals.lvVoltage, 13.6092);
    EXPECT_TRUE(rig.vitals.haveLVCurrent);
    EXPECT_DOUBLE_EQ(rig.vitals.lvCurrent, -2.0);
    // The confirmed current keeps the time of its own frame, not that of the voltage frame 50 ms
    // later.
    EXPECT_EQ(rig.vitals.lvCurrentAt, rigTime());
  }
  {
    TeslaRig rig;
    decodeTeslaVehicleVitalsFrameLocked(current, rig.ctx());
    decodeTeslaVehicleVitalsFrameLocked(voltage(51), rig.ctx());
    EXPECT_TRUE(rig.vitals.haveLVVoltage);
    // One millisecond past the limit the voltage is still taken, but the waiting current is not
    // published.
    EXPECT_FALSE(rig.vitals.haveLVCurrent);
  }
  {
    TeslaRig rig;  // a current and a voltage stamped at both ends of the clock are no pair
    decodeTeslaVehicleVitalsFrameLocked(
        FramePacker(6).byte(0, 0).u16(2, static_cast<uint16_t>(-400)).frame(0x261, TimePoint::min() + std::chrono::seconds(1)),
        rig.ctx());
    // As with the VIN candidate, the gap is wider than a signed duration can hold. If the
    // subtraction wrapped round to a small or negative number, the pair would wrongly count as
    // close together.
    decodeTeslaVehicleVitalsFrameLocked(FramePacker(6).byte(0, 1).bits(32, 12, 2500).frame(0x261, TimePoint::max()),
                                        rig.ctx());
    EXPECT_TRUE(rig.vitals.haveLVVoltage);
    EXPECT_FALSE(rig.vitals.haveLVCurrent);
  }
  {
    TeslaRig rig;
    decodeTeslaVehicleVitalsFrameLocked(voltage(0), rig.ctx());
    EXPECT_TRUE(rig.vitals.haveLVVoltage);
    // Without a current received beforehand there is nothing to confirm, so a voltage frame sets
    // just the voltage.
    EXPECT_FALSE(rig.vitals.haveLVCurrent);
    // 19.5 V is the most: raw 3583 is 19.50470544 V.
    decodeTeslaVehicleVitalsFrameLocked(FramePacker(6).byte(0, 1).bits(32, 12, 3583).frame(0x261, rigTime()), rig.ctx());
    // The refused reading leaves the previous voltage in place. One raw step lower, 3582, would be
    // 19.4993 V and within the limit.
    EXPECT_DOUBLE_EQ(rig.vitals.lvVoltage, 13.6092);
  }
}

// Builds one VIN part: the selector in byte 0 and at most seven characters after it. Longer text
// is cut, and bytes without a character stay 0.
CANFrame vinFrame(uint32_t id, uint8_t mux, std::string_view text, int ms = 0) {
  FramePacker p;
  p.byte(0, mux);
  for (std::size_t i = 0; i < text.size() && i < 7; ++i) p.byte(static_cast<int>(i) + 1, static_cast<uint8_t>(text[i]));
  return p.frame(id, rigTime(milliseconds(ms)));
}

TEST(VehicleDecoder, VINFromThreeParts) {
  TeslaRig rig;
  decodeTeslaVehicleVitalsFrameLocked(vinFrame(0x405, 0x10, "5YJ3E1E"), rig.ctx());
  decodeTeslaVehicleVitalsFrameLocked(vinFrame(0x405, 0x11, "A7KF123"), rig.ctx());
  // Two parts give 14 characters, which is no plausible VIN, so nothing is accepted before the
  // third part.
  EXPECT_TRUE(rig.vitals.vin.empty());
  decodeTeslaVehicleVitalsFrameLocked(vinFrame(0x405, 0x12, "456"), rig.ctx());  // bytes 4-7 are 0: skipped
  EXPECT_EQ(rig.vitals.vin, "5YJ3E1EA7KF123456");
  EXPECT_EQ(rig.vitals.carType, "3");
  EXPECT_EQ(rig.bms.platform, "3Y");
  EXPECT_EQ(rig.bms.platformSource, "VIN");
}

TEST(VehicleDecoder, NonPrintableByteShortensThePart) {
  TeslaRig rig;
  decodeTeslaVehicleVitalsFrameLocked(vinFrame(0x538, 0, "5YJSA1E"), rig.ctx());
  decodeTeslaVehicleVitalsFrameLocked(vinFrame(0x538, 1, "26HF123"), rig.ctx());
  decodeTeslaVehicleVitalsFrameLocked(makeFrame(0x538, {2, '4', 0x05, '6', 0, 0, 0, 0}), rig.ctx());
  // The byte 0x05 is left out and the characters around it close up, so the part becomes "46". The
  // whole text then has 16 characters and fails the length check, and the VIN stays empty.
  EXPECT_EQ(rig.vitals.vinParts[2], "46");
  EXPECT_TRUE(rig.vitals.vin.empty());
  // Parts of both identifiers mix, and they are never dropped by the platform.
  rig.bms.platform = "3Y";
  // 0x405 numbers its parts 0x10 to 0x12 and 0x538 numbers them 0 to 2, but both fill the same
  // three slots. This frame therefore replaces the damaged third part and completes the VIN begun
  // by 0x538.
  decodeTeslaVehicleVitalsFrameLocked(vinFrame(0x405, 0x12, "456"), rig.ctx());
  EXPECT_EQ(rig.vitals.vin, "5YJSA1E26HF123456");
  EXPECT_EQ(rig.bms.platform, "SX");  // the VIN replaces a known platform
}

TEST(VehicleDecoder, SentAndExtendedFramesAreIgnored) {
  TeslaRig rig;
  CANFrame f = makeFrame(0x353, {0x30});
  f.Direction = FrameDirection::TX;
  decodeTeslaVehicleVitalsFrameLocked(f, rig.ctx());
  // The direction is put back before the frame is marked as extended, so that each property is
  // shown to be enough on its own for the frame to be ignored.
  f.Direction = FrameDirection::RX;
  f.Extended = true;
  decodeTeslaVehicleVitalsFrameLocked(f, rig.ctx());
  EXPECT_FALSE(rig.vitals.haveDisplayState);
}

TEST(VehicleDecoder, OperatingStateNames) {
  EXPECT_EQ(bmsOperatingStateText(0), "STANDBY");
  EXPECT_EQ(bmsOperatingStateText(5), "CLEAR_FAULT");
  EXPECT_EQ(bmsOperatingStateText(10), "VUZI");
  // 10 is the last state with a name. Any number outside the table, a negative one included, is
  // written out after STATE_.
  EXPECT_EQ(bmsOperatingStateText(11), "STATE_11");
  EXPECT_EQ(bmsOperatingStateText(-1), "STATE_-1");
}

}  // namespace
}  // namespace twk
