/*
 * Feeds single CAN frames to decodeTeslaBMSFrameLocked and checks both results: the fields kept in
 * the rig's bms record and the values published for display. A table of cases covers layouts,
 * scales and bounds, one frame on a fresh rig each. The tests after it send several frames to the
 * same rig, because they are about what survives from one frame to the next: flags, counters,
 * stored fields and earlier publications. They also fix the order of the decoder's checks, with
 * refusal first, then counting, then the platform filter and the length. The last two tests pin
 * the list of identifiers and the list of published names.
 */
#include "tesla/bms_decoder.h"

#include <gtest/gtest.h>

#include <optional>
#include <string>
#include <vector>

#include "sim/tesla/frame_pack.h"
#include "tesla/bms_values.h"
#include "testsupport/tesla_rig.h"

namespace twk {
namespace {

using sim::FramePacker;
using testing::makeFrame;
using testing::rigTime;
using testing::TeslaRig;

// One published name to look up after the frame. With nullopt the name must be absent, and the
// unit is not looked at.
struct Expect {
  std::string name;
  std::optional<double> value;  // nullopt: must not be published
  // Left empty for values published without a unit, such as the contactor status or a group
  // number.
  std::string unit = {};
};

// One frame and what it must and must not publish. Several cases pair a refused field with a good
// one from the same frame, since fields can be judged separately: in 0x392 the mass byte 41 gives
// 300 + 41 = 341 kg, which is dropped, while the raw energy 605 still gives 60.5 kWh.
struct BMSCase {
  std::string what;
  // Empty means not known yet. The platform can change what an identifier means: 0x232 with "3Y"
  // is the HVIL voltage, raw 12000 giving 12.000 V, but with an empty platform it holds power
  // limits, raw 10000 giving 10000 × 0.01 + 1 = 101 kW.
  std::string platform;  // set before the frame
  // Fields of several bytes start with the low byte. In the 0x132 case 58 9A is 0x9A58 = 39512, so
  // 395.12 V, and 2E FB is 0xFB2E, which is -1234 as a signed 16-bit number and is published as
  // +123.4 A because the sign is turned.
  CANFrame frame;
  // A name left out of this list is not checked, even if the frame publishes it, so a value that
  // must stay out has to be listed with nullopt.
  std::vector<Expect> expect;
};

// Many cases sit right at a raw limit, where a wrong comparison shows. For 0x224, raw 4000 is
// 400.0 A and is published, while 4001 is not. For 0x2B4, raw 640 is 25 V and is published, while
// 127 lies just under 5 V and is not. Offsets are covered at the ends of the field as well: in
// 0x312, raw 0 gives -25 °C and raw 511 gives 511 × 0.25 - 25 = 102.75 °C.
class BMSValueFrames : public ::testing::TestWithParam<BMSCase> {};

TEST_P(BMSValueFrames, PublishesExactlyTheWorkedValues) {
  const BMSCase& c = GetParam();
  // A new rig for each case: nothing can be left from an earlier frame, so a missing value proves
  // that this frame did not publish it.
  TeslaRig rig;
  // Has to be set before decoding, since the platform both filters identifiers and picks the
  // layout.
  rig.bms.platform = c.platform;
  decodeTeslaBMSFrameLocked(c.frame, rig.ctx());
  for (const Expect& e : c.expect) {
    const DecodedValue* v = rig.hv(e.name);
    if (!e.value) {
      EXPECT_EQ(v, nullptr) << c.what << ": " << e.name << " must not be published";
      continue;
    }
    // Ends the test on a missing value, because the lines below read through v.
    ASSERT_NE(v, nullptr) << c.what << ": " << e.name;
    // Tolerates rounding in the last places, which scaling such as 12345678 × 0.001 can bring, but
    // not a wrong scale or offset.
    EXPECT_DOUBLE_EQ(v->Value, *e.value) << c.what << ": " << e.name;
    EXPECT_EQ(v->Unit, e.unit) << c.what << ": " << e.name;
    EXPECT_EQ(v->Section, "Bateria HV");
    // The value carries the time of its frame, not the moment of decoding.
    EXPECT_EQ(v->Time, c.frame.Time);
  }
}

// Frames are written byte by byte where the layout is easy to check by eye,
// and field by field elsewhere.
INSTANTIATE_TEST_SUITE_P(
    Layouts, BMSValueFrames,
    ::testing::Values(
        BMSCase{"0x102 current field 0 reads -100 A",
                "",
                makeFrame(0x102, {0x40, 0x9C, 0x00, 0x00, 0x00, 0x00, 0xF4, 0x01}),  // 400.00 V, HV- 50.0 °C
                {{"Napięcie pakietu", 400.0, "V"},
                 {"Prąd pakietu", -100.0, "A"},
                 {"Temperatura ujemnego zacisku HV", 50.0, "°C"}}},
        BMSCase{"0x102 voltage 150.00 V is outside the strict bounds",
                "",
                FramePacker().u16(0, 15000).bits(16, 15, 1500).bits(48, 11, -499).frame(0x102, rigTime()),
                {{"Napięcie pakietu", std::nullopt}, {"Temperatura ujemnego zacisku HV", -49.9, "°C"}}},
        BMSCase{"0x102 temperature -50.0 °C is outside",
                "",
                FramePacker().u16(0, 40000).bits(16, 15, 2000).bits(48, 11, -500).frame(0x102, rigTime()),
                {{"Prąd pakietu", 100.0, "A"}, {"Temperatura ujemnego zacisku HV", std::nullopt}}},
        BMSCase{"0x132 pack, current sign inverted",
                "",
                makeFrame(0x132, {0x58, 0x9A, 0x2E, 0xFB, 0x00, 0x00}),  // 395.12 V, raw -1234
                {{"Napięcie pakietu", 395.12, "V"}, {"Prąd pakietu", 123.4, "A"}}},
        BMSCase{"0x132 650 V is stored but not published",
                "",
                FramePacker(6).u16(0, 65000).frame(0x132, rigTime()),
                {{"Napięcie pakietu", std::nullopt}, {"Prąd pakietu", std::nullopt}}},
        BMSCase{"0x20A contactor and HVIL states",
                "",
                FramePacker(6).bits(19, 4, 9).bits(40, 4, 3).frame(0x20A, rigTime()),
                {{"Contactor State FC", 9.0, "state"}, {"HVIL Status", 3.0, "state"}}},
        BMSCase{"0x20A codes above 9 are absent, so not published",
                "",
                FramePacker(6).bits(19, 4, 12).bits(40, 4, 10).frame(0x20A, rigTime()),
                {{"Contactor State FC", std::nullopt}, {"HVIL Status", std::nullopt}}},
        BMSCase{"0x212 main state above 10 and HV state 7 are absent",
                "",
                FramePacker(5).bits(16, 3, 7).bits(32, 4, 11).bits(8, 3, 1).frame(0x212, rigTime()),
                {{"BMS Main State", std::nullopt}, {"BMS HV State", std::nullopt}, {"Stan styczników", 1.0, ""}}},
        BMSCase{"0x212 status",
                "",
                makeFrame(0x212, {0x02, 0x04, 0xA2, 0x0F, 0x01, 0x20, 0x03, 0x00}),
                {{"BMS Main State", 1.0, "state"},
                 {"BMS HV State", 2.0, "state"},
                 {"Not Enough Pwr For Drive", 1.0, "bool"},
                 {"Not Enough Pwr For Support", 0.0, "bool"},
                 {"Stan styczników", 4.0, ""},
                 {"Rezystancja izolacji", 5.0, "MΩ"},
                 {"Dostępna moc ładowania", 100.0, "kW"}}},
        BMSCase{"0x212 isolation 1023 and 6 bytes: no isolation, no charge power",
                "",
                FramePacker(6).bits(8, 3, 2).bits(19, 10, 1023).frame(0x212, rigTime()),
                {{"Stan styczników", 2.0, ""},
                 {"Rezystancja izolacji", std::nullopt},
                 {"Dostępna moc ładowania", std::nullopt}}},
        BMSCase{"0x212 isolation 0 is no value either",
                "",
                FramePacker(7).bits(19, 10, 0).bits(40, 11, 2046).frame(0x212, rigTime()),
                {{"Rezystancja izolacji", std::nullopt}, {"Dostępna moc ładowania", 255.75, "kW"}}},
        BMSCase{"0x224 DC-DC",
                "",
                FramePacker(5).bits(2, 2, 3).bits(15, 1, 1).bits(16, 12, 4000).frame(0x224, rigTime()),
                {{"DCDC 12V Support Status", 3.0, "state"},
                 {"DCDC Faulted", 1.0, "bool"},
                 {"DCDC LV Output Current", 400.0, "A"}}},
        BMSCase{"0x224 current above 400 A",
                "",
                FramePacker(5).bits(16, 12, 4001).frame(0x224, rigTime()),
                {{"DCDC LV Output Current", std::nullopt}, {"DCDC Faulted", 0.0, "bool"}}},
        BMSCase{"0x232 on a 3/Y is the HVIL input voltage",
                "3Y",
                makeFrame(0x232, {0x00, 0x00, 0xE0, 0x2E}),
                {{"HVIL In Voltage", 12.0, "V"}, {"Maks. moc rekuperacji", std::nullopt}}},
        BMSCase{"0x232 on a 3/Y: 20.000 V is outside",
                "3Y",
                FramePacker(4).u16(2, 20000).frame(0x232, rigTime()),
                {{"HVIL In Voltage", std::nullopt}}},
        BMSCase{"0x232 with no platform yet: power limits plus 1 kW",
                "",
                makeFrame(0x232, {0x00, 0x00, 0x10, 0x27}),
                {{"Maks. moc rekuperacji", 1.0, "kW"},
                 {"Maks. moc rozładowania", 101.0, "kW"},
                 {"HVIL In Voltage", std::nullopt}}},
        BMSCase{"0x252 power limits, discharge at 0.013 kW",
                "",
                FramePacker().u16(0, 7050).u16(2, 10000).frame(0x252, rigTime()),
                {{"Maks. moc rekuperacji", 70.5, "kW"}, {"Maks. moc rozładowania", 130.0, "kW"}}},
        BMSCase{"0x292 states of charge, raw 1023 is 102.3 %",
                "",
                FramePacker(5).bits(0, 10, 500).bits(10, 10, 1023).bits(20, 10, 555).bits(30, 10, 530).frame(
                    0x292, rigTime()),
                {{"SOC UI", 102.3, "%"},
                 {"SOC średni", 53.0, "%"},
                 {"SOC minimalny", 50.0, "%"},
                 {"SOC maksymalny", 55.5, "%"}}},
        BMSCase{"0x2B4 bus voltage bounds are raw 128..640",
                "",
                FramePacker(5).bits(0, 10, 640).bits(24, 12, 123).frame(0x2B4, rigTime()),
                {{"DCDC LV Bus Voltage", 25.0, "V"}, {"DCDC LV Output Current", 12.3, "A"}}},
        BMSCase{"0x2B4 bus voltage just under 5 V",
                "",
                FramePacker(5).bits(0, 10, 127).bits(24, 12, 4001).frame(0x2B4, rigTime()),
                {{"DCDC LV Bus Voltage", std::nullopt}, {"DCDC LV Output Current", std::nullopt}}},
        BMSCase{"0x2D2 current limits",
                "",
                FramePacker().u16(0, 30000).u16(2, 40000).bits(32, 14, 2500).bits(48, 14, 5000).frame(0x2D2, rigTime()),
                {{"Maks. prąd ładowania", 250.0, "A"}, {"Maks. prąd rozładowania", 640.0, "A"}}},
        BMSCase{"0x302 legacy SOC",
                "",
                FramePacker(3).bits(0, 10, 1005).bits(10, 10, 800).frame(0x302, rigTime()),
                {{"SOC minimalny", 100.5, "%"}, {"SOC UI", 80.0, "%"}}},
        BMSCase{"0x302 legacy SOC above 100.5 %",
                "",
                FramePacker(3).bits(0, 10, 500).bits(10, 10, 1006).frame(0x302, rigTime()),
                {{"SOC minimalny", std::nullopt}, {"SOC UI", std::nullopt}}},
        BMSCase{"0x312 pack temperatures",
                "",
                FramePacker().bits(44, 9, 180).bits(53, 9, 511).frame(0x312, rigTime()),
                {{"Temperatura minimalna pakietu", 20.0, "C"}, {"Temperatura maksymalna pakietu", 102.75, "C"}}},
        BMSCase{"0x312 pack temperatures at the field's ends",
                "",
                FramePacker().bits(44, 9, 0).bits(53, 9, 0).frame(0x312, rigTime()),
                {{"Temperatura minimalna pakietu", -25.0, "C"}, {"Temperatura maksymalna pakietu", -25.0, "C"}}},
        BMSCase{"0x332 group extremes",
                "",
                FramePacker(6).byte(0, 1).bits(2, 12, 2080).bits(16, 12, 2040).bits(32, 7, 40).bits(40, 7, 7).frame(
                    0x332, rigTime()),
                {{"Maksymalne napięcie grupy", 4.16, "V"},
                 {"Minimalne napięcie grupy", 4.08, "V"},
                 {"Numer grupy maksymalnej", 41.0, ""},
                 {"Numer grupy minimalnej", 8.0, ""}}},
        BMSCase{"0x332 lowest group exactly 1.5 V publishes nothing",
                "",
                FramePacker(6).byte(0, 1).bits(2, 12, 2080).bits(16, 12, 750).frame(0x332, rigTime()),
                {{"Minimalne napięcie grupy", std::nullopt}, {"Numer grupy minimalnej", std::nullopt}}},
        BMSCase{"0x332 group temperatures",
                "",
                FramePacker(6).byte(0, 0).bits(16, 8, 150).bits(24, 8, 125).frame(0x332, rigTime()),
                {{"Temperatura maksymalna grupy", 35.0, "C"}, {"Temperatura minimalna grupy", 22.5, "C"}}},
        BMSCase{"0x332 multiplexer 2 decodes nothing",
                "",
                FramePacker(6).byte(0, 2).bits(16, 8, 150).frame(0x332, rigTime()),
                {{"Temperatura maksymalna grupy", std::nullopt}, {"Maksymalne napięcie grupy", std::nullopt}}},
        BMSCase{"0x392 configuration",
                "",
                makeFrame(0x392, {0x00, 0xF2}),
                {{"BMS reservedConfig 0", 18.0, ""}}},
        BMSCase{"0x392 341 kg is no mass, the energy still counts",
                "",
                makeFrame(0x392, {0x01, 0x00, 41, 0x00, 0x00, 0x5D, 0x02}),  // 60.5 kWh
                {{"Masa pakietu", std::nullopt}, {"BMS beginningOfLifePackEnergy", 60.5, "kWh"}}},
        BMSCase{"0x392 mass and energy at their bounds",
                "",
                FramePacker(7).byte(0, 1).byte(2, 255).u16(5, 1500).frame(0x392, rigTime()),
                {{"Masa pakietu", 555.0, "kg"}, {"BMS beginningOfLifePackEnergy", 150.0, "kWh"}}},
        BMSCase{"0x392 energy 19.9 kWh is outside",
                "",
                FramePacker(7).byte(0, 1).byte(2, 42).u16(5, 199).frame(0x392, rigTime()),
                {{"Masa pakietu", 342.0, "kg"}, {"BMS beginningOfLifePackEnergy", std::nullopt}}},
        BMSCase{"0x3D2 lifetime energy",
                "",
                FramePacker().u32(0, 12345678).u32(4, 13000500).frame(0x3D2, rigTime()),
                {{"Energia rozładowana łącznie", 12345.678, "kWh"}, {"Energia naładowana łącznie", 13000.5, "kWh"}}},
        BMSCase{"0x5D2 hardware identifier",
                "",
                FramePacker().byte(0, 0x0A).u16(4, 1234).frame(0x5D2, rigTime()),
                {{"BMS HWID Legacy S/X", 1234.0, ""}}},
        BMSCase{"0x5D2 pack configuration 92 has no parallel count",
                "SX",
                FramePacker().byte(0, 0x10).u16(2, 92).frame(0x5D2, rigTime()),
                {{"PACK_CONFIG Legacy S/X", 92.0, ""}, {"PACK_CONFIG parallel Legacy S/X", std::nullopt}}},
        BMSCase{"0x5D2 pack configuration 88 is 74 in parallel",
                "",
                FramePacker().byte(0, 0x10).u16(2, 88).frame(0x5D2, rigTime()),
                {{"PACK_CONFIG Legacy S/X", 88.0, ""}, {"PACK_CONFIG parallel Legacy S/X", 74.0, "P"}}},
        BMSCase{"0x5D2 on a 3/Y decodes nothing",
                "3Y",
                FramePacker().byte(0, 0x10).u16(2, 88).frame(0x5D2, rigTime()),
                {{"PACK_CONFIG Legacy S/X", std::nullopt}}}));

TEST(BMSDecoder, StoresTheFieldsBehindThePublishedValues) {
  TeslaRig rig;
  // The contactor state 4 is in byte 1 and the main state 1 in the low half of byte 4. Bits 19 to
  // 28 hold 500; at 10 kΩ a step that is 5000 kΩ in the record, published as 5 MΩ. Bits 40 to 50
  // hold 0x320 = 800, and 800 × 0.125 kW = 100 kW.
  decodeTeslaBMSFrameLocked(makeFrame(0x212, {0x02, 0x04, 0xA2, 0x0F, 0x01, 0x20, 0x03, 0x00}), rig.ctx());
  EXPECT_EQ(rig.bms.mainState, 1);
  EXPECT_TRUE(rig.bms.haveMainState);
  EXPECT_EQ(rig.bms.contactorState, 4);
  EXPECT_TRUE(rig.bms.haveStatus);
  EXPECT_DOUBLE_EQ(rig.bms.isolationKOhm, 5000.0);
  EXPECT_DOUBLE_EQ(rig.bms.chargePowerAvailable, 100.0);
  EXPECT_TRUE(rig.bms.haveChargePowerAvailable);
  EXPECT_FALSE(rig.bms.chargePowerInvalid);

  // Raw 2047, all eleven bits set, marks the charge power as invalid; 2046 would still be a value,
  // 255.75 kW. Main state 12 is above 10, the highest code that counts as present.
  decodeTeslaBMSFrameLocked(FramePacker(7).bits(40, 11, 2047).bits(32, 4, 12).frame(0x212, rigTime()), rig.ctx());
  // This flag stays set beside the invalid one, so a reader has to test chargePowerInvalid too
  // before using the 100 kW kept from the earlier frame.
  EXPECT_TRUE(rig.bms.haveChargePowerAvailable);
  EXPECT_TRUE(rig.bms.chargePowerInvalid);
  EXPECT_DOUBLE_EQ(rig.bms.chargePowerAvailable, 100.0);  // kept
  EXPECT_EQ(rig.bms.mainState, 12);                       // stored, flagged absent
  EXPECT_FALSE(rig.bms.haveMainState);
  ASSERT_NE(rig.hv("BMS Main State"), nullptr);
  EXPECT_DOUBLE_EQ(rig.hv("BMS Main State")->Value, 1.0);  // the absent code is not published
}

// Two identifiers carry the pack voltage and treat a value out of range differently. 0x132 stores
// it and clears havePackVA; 0x102 leaves the fields and the flag as they were. packVoltage alone
// therefore does not tell whether it can be used: havePackVA has to be read with it.
TEST(BMSDecoder, PackVoltageFlagFollowsEachFrame) {
  TeslaRig rig;
  decodeTeslaBMSFrameLocked(makeFrame(0x132, {0x58, 0x9A, 0x2E, 0xFB, 0x00, 0x00}), rig.ctx());
  EXPECT_TRUE(rig.bms.havePackVA);
  // 65000 × 0.01 V = 650 V, which is stored but too high to publish.
  decodeTeslaBMSFrameLocked(FramePacker(6).u16(0, 65000).frame(0x132, rigTime()), rig.ctx());
  EXPECT_DOUBLE_EQ(rig.bms.packVoltage, 650.0);
  EXPECT_FALSE(rig.bms.havePackVA);
  EXPECT_DOUBLE_EQ(rig.hv("Napięcie pakietu")->Value, 395.12);  // the earlier publication stays

  // 0x102 outside its bounds changes neither field nor flag.
  TeslaRig legacy;
  decodeTeslaBMSFrameLocked(makeFrame(0x102, {0x40, 0x9C, 0x00, 0x00, 0, 0, 0, 0}), legacy.ctx());
  // 50000 × 0.01 V = 500 V, beyond what 0x102 accepts, so the 400 V of the frame before must
  // remain.
  decodeTeslaBMSFrameLocked(FramePacker().u16(0, 50000).frame(0x102, rigTime()), legacy.ctx());
  EXPECT_DOUBLE_EQ(legacy.bms.packVoltage, 400.0);
  EXPECT_DOUBLE_EQ(legacy.bms.packCurrent, -100.0);
  EXPECT_TRUE(legacy.bms.havePackVA);
}

// All ten bits set still counts as a state of charge here: 1023 × 0.1 = 102.3 %, and haveSOC is
// raised. Limiting the scaled value to 100 % would lose it. The legacy frame 0x302 is stricter and
// publishes nothing when its SOC is above 100.5 %.
TEST(BMSDecoder, SOCFlagIsTestedOnTheRawValue) {
  TeslaRig rig;
  decodeTeslaBMSFrameLocked(FramePacker(5).bits(10, 10, 1023).frame(0x292, rigTime()), rig.ctx());
  EXPECT_TRUE(rig.bms.haveSOC);
  EXPECT_DOUBLE_EQ(rig.bms.socUI, 102.3);
}

// A received 0x333 publishes no value. It leaves its first five bytes, its time and a count, so
// the record shows what was last on the bus and when.
TEST(BMSDecoder, Own333FrameIsKeptForTheRequest) {
  TeslaRig rig;
  // Six bytes, so that the check below shows the sixth is not kept; the 7 ms offset shows that the
  // time comes from the frame.
  const CANFrame f = makeFrame(0x333, {0x01, 0x02, 0x03, 0x04, 0x05, 0x06}, rigTime(std::chrono::milliseconds(7)));
  decodeTeslaBMSFrameLocked(f, rig.ctx());
  EXPECT_EQ(rig.bms.last333, (std::array<uint8_t, 5>{1, 2, 3, 4, 5}));
  EXPECT_EQ(rig.bms.last333At, f.Time);
  EXPECT_EQ(rig.rx333.load(), 1u);
  EXPECT_EQ(rig.values.size(), 0u);
  // Four bytes cannot fill last333, and such a frame does not raise the count either.
  decodeTeslaBMSFrameLocked(makeFrame(0x333, {1, 2, 3, 4}), rig.ctx());  // too short
  EXPECT_EQ(rig.rx333.load(), 1u);
}

// Direction, frame format and identifier are tested before anything is counted, so these three
// frames leave no trace in idCounts, lastKnownFrame or the values.
TEST(BMSDecoder, SentExtendedAndForeignFramesAreNotCounted) {
  TeslaRig rig;
  CANFrame tx = makeFrame(0x132, {0x58, 0x9A, 0x2E, 0xFB, 0x00, 0x00});
  tx.Direction = FrameDirection::TX;
  decodeTeslaBMSFrameLocked(tx, rig.ctx());
  CANFrame ext = tx;
  // The copy is still marked as sent. Without turning it back to received, the frame would be
  // refused for its direction and would say nothing about extended identifiers.
  ext.Direction = FrameDirection::RX;
  ext.Extended = true;
  decodeTeslaBMSFrameLocked(ext, rig.ctx());
  decodeTeslaBMSFrameLocked(makeFrame(0x7FF, {1, 2, 3, 4, 5, 6, 7, 8}), rig.ctx());
  EXPECT_TRUE(rig.bms.idCounts.empty());
  EXPECT_TRUE(isZeroTime(rig.bms.lastKnownFrame));
  EXPECT_EQ(rig.values.size(), 0u);

  // The same payload, now received with a standard identifier, is counted and published, so the
  // refusals above were not due to its content.
  CANFrame rx = tx;
  rx.Direction = FrameDirection::RX;
  decodeTeslaBMSFrameLocked(rx, rig.ctx());
  EXPECT_EQ(rig.bms.idCounts[0x132], 1u);
  EXPECT_EQ(rig.bms.lastKnownFrame, rx.Time);
  EXPECT_NE(rig.hv("Napięcie pakietu"), nullptr);
}

// The platform filter comes after counting. A frame of the other platform raises its count and
// moves lastKnownFrame, which still shows that the bus is alive, but it changes no decoded field
// and publishes nothing.
TEST(BMSDecoder, OtherPlatformsFramesAreCountedAndDropped) {
  TeslaRig rig;
  rig.bms.platform = "SX";
  // Three seconds after rigTime(), so the time found in lastKnownFrame can be told from the
  // default frame time.
  const CANFrame f = makeFrame(0x132, {0x58, 0x9A, 0x2E, 0xFB, 0x00, 0x00}, rigTime(std::chrono::seconds(3)));
  decodeTeslaBMSFrameLocked(f, rig.ctx());
  EXPECT_EQ(rig.bms.idCounts[0x132], 1u);
  EXPECT_EQ(rig.bms.lastKnownFrame, f.Time);
  EXPECT_FALSE(rig.bms.havePackVA);
  EXPECT_EQ(rig.values.size(), 0u);

  TeslaRig m3;
  m3.bms.platform = "3Y";
  // The reverse direction: 0x102 and 0x6F2 are dropped on a 3/Y, although 0x102 with this payload
  // decodes to 400 V when the platform is empty.
  decodeTeslaBMSFrameLocked(makeFrame(0x102, {0x40, 0x9C, 0x00, 0x00, 0, 0, 0, 0}), m3.ctx());
  decodeTeslaBMSFrameLocked(FramePacker().byte(0, 5).bits(8, 14, 12000).frame(0x6F2, rigTime()), m3.ctx());
  EXPECT_EQ(m3.bms.idCounts[0x102], 1u);
  EXPECT_EQ(m3.bms.idCounts[0x6F2], 1u);
  EXPECT_FALSE(m3.bms.havePackVA);
  // A dropped frame must not change the platform that was already set.
  EXPECT_EQ(m3.bms.platform, "3Y");
  EXPECT_EQ(m3.values.size(), 0u);
}

// An identifier can be known without having any decoded value. The first five are full frames that
// are merely counted; the last two have a decoder but are too short for it. Both kinds must leave
// the flags and the published values alone.
TEST(BMSDecoder, CountedOnlyAndShortFramesDecodeNothing) {
  TeslaRig rig;
  for (uint32_t id : {0x116u, 0x210u, 0x23Eu, 0x356u, 0x562u}) {
    decodeTeslaBMSFrameLocked(makeFrame(id, {1, 2, 3, 4, 5, 6, 7, 8}), rig.ctx());
  }
  decodeTeslaBMSFrameLocked(makeFrame(0x2D2, {1, 2, 3, 4, 5, 6, 7}), rig.ctx());  // needs 8
  decodeTeslaBMSFrameLocked(makeFrame(0x212, {1, 2, 3, 4}), rig.ctx());           // needs 5
  // Five counted identifiers and two short ones, each sent once, so identifiers and frames both
  // come to 7. The length is tested after counting, or the short ones would be missing here.
  EXPECT_EQ(rig.bms.idCounts.size(), 7u);
  EXPECT_FALSE(rig.bms.haveLimits);
  EXPECT_FALSE(rig.bms.haveStatus);
  EXPECT_EQ(rig.values.size(), 0u);
  EXPECT_EQ(teslaBMSKnownFrameCount(rig.bms), 7u);
}

// Walks the whole range of 11-bit identifiers, so one added or removed by accident changes the
// total of 26, wherever it lies.
TEST(BMSDecoder, AdmitsExactlyTheBMSIdentifiers) {
  int admitted = 0;
  for (uint32_t id = 0; id <= 0x7FF; ++id) admitted += isTeslaBMSID(id) ? 1 : 0;
  EXPECT_EQ(admitted, 26);
  for (uint32_t id = 0; id <= 0x7FF; ++id) {
    // A platform's identifier must also be in the general list; otherwise its frame would be
    // refused before the platform filter is reached.
    if (isLegacySXBMSID(id) || isModel3YBMSID(id)) {
      EXPECT_TRUE(isTeslaBMSID(id)) << id;
    }
    // No identifier may be in both platform lists: each list marks frames that belong to one
    // platform and not to the other.
    EXPECT_FALSE(isLegacySXBMSID(id) && isModel3YBMSID(id)) << id;
  }
}

// An enumerator of TeslaBMSValue is also the index of its name, and the 111 group names follow
// from FirstGroup on. Group n is therefore at FirstGroup + n - 1, and group 111 at FirstGroup +
// 110 is the last entry. A new name has to go before FirstGroup, in the same place in the
// enumeration and in the list, or the later indexes point at the wrong names.
TEST(BMSDecoder, PublishedNamesAreOneListWithTheGroups) {
  const DecodedKeyList& keys = teslaBMSValueKeys();
  // Stops the test on a wrong size, since the lines below index into the list.
  ASSERT_EQ(keys.size(), static_cast<std::size_t>(TeslaBMSValue::FirstGroup) + 111);
  EXPECT_EQ(keys.keys()[static_cast<std::size_t>(TeslaBMSValue::FirstGroup)].name, "Grupa G001");
  EXPECT_EQ(keys.keys().back().name, "Grupa G111");
  EXPECT_EQ(keys.keys()[static_cast<std::size_t>(TeslaBMSValue::GroupCount)].name, "Liczba grup napięciowych");
}

}  // namespace
}  // namespace twk
