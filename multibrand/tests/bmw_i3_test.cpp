/*
 * Feeds hand-built CAN frames to a battery decoder and checks the resulting snapshot, including
 * which earlier values survive a frame whose contents are refused. A test passes frames to
 * Observe(), or cell voltages to ApplyCellVoltage(), then reads the accumulated state through
 * Snapshot(). State builds up inside a decoder, so call order matters. Time stamps are offset by
 * whole seconds, which lets a check tell the frame that last wrote a value from one that was
 * ignored.
 */
#include "multibrand/bmw_i3.h"

#include <gtest/gtest.h>

#include <cmath>

#include "multibrand/tests/reply_bytes.h"

namespace twk::multibrand {
namespace {

using testing::replyTime;

Frame bmwFrame(uint32_t id, std::vector<uint8_t> data, int secondsLater = 0) {
  return Frame{.Time = replyTime(secondsLater), .ID = id, .Data = std::move(data)};
}

TEST(BMWi3Decoder, PackVoltageAndCurrentFrame) {
  BMWi3Decoder d;
  // Words are little-endian. Bytes 0-1 are 0x2000 = 8192, the zero point of the current, so 0.0 A.
  // Bytes 2-3 are 0x0FA0 = 4000 tenths, so 400.0 V. Bytes 4-5 are 0xF234, of which the low 12 bits
  // count: 0x234 = 564.
  d.Observe(bmwFrame(0x112, {0x00, 0x20, 0xA0, 0x0F, 0x34, 0xF2, 0x00, 0x00}));
  BatterySnapshot s = d.Snapshot();
  EXPECT_TRUE(s.PackVoltage.Valid);
  EXPECT_DOUBLE_EQ(s.PackVoltage.Value, 400.0);
  EXPECT_EQ(s.PackVoltage.Unit, "V");
  EXPECT_EQ(s.PackVoltage.Source, "BMW i3 PT-CAN 0x112");
  EXPECT_EQ(s.PackVoltage.UpdatedAt, replyTime());
  EXPECT_DOUBLE_EQ(s.PackCurrent.Value, 0.0);
  // EXPECT_DOUBLE_EQ treats -0.0 and 0.0 as equal, so the sign bit is checked apart to keep a
  // negative zero out of the result.
  EXPECT_FALSE(std::signbit(s.PackCurrent.Value));
  EXPECT_DOUBLE_EQ(s.ManufacturerValues.at("HVBatt SOC raw").Value, 564);
  EXPECT_EQ(s.ManufacturerValues.at("HVBatt SOC raw").Unit, "raw");
  EXPECT_EQ(s.Platform, "BMW i3 I01 / SME");
  EXPECT_EQ(s.CreatedAt, replyTime());
  EXPECT_TRUE(s.PackPower.Valid);
  EXPECT_EQ(s.PackPower.Source, "BMW i3 calculated");

  // 500.0 V is outside the window; discharge current below the 8192 offset is negative.
  d.Observe(bmwFrame(0x112, {0x00, 0x1B, 0x88, 0x13, 0x34, 0xF2, 0x00, 0x00}, 1));
  // The second frame is taken in part. Its voltage word 0x1388 is 5000 tenths and is dropped,
  // while its current word 0x1B00 = 6912 gives (6912 - 8192) / 10 = -128.0 A.
  s = d.Snapshot();
  EXPECT_DOUBLE_EQ(s.PackVoltage.Value, 400.0);
  EXPECT_EQ(s.PackVoltage.UpdatedAt, replyTime());
  EXPECT_DOUBLE_EQ(s.PackCurrent.Value, -128.0);
  // Power is worked out again from the retained voltage and the new current: 400.0 * -128.0 / 1000
  // = -51.2 kW.
  EXPECT_DOUBLE_EQ(s.PackPower.Value, 400.0 * -128.0 / 1000);
}

TEST(BMWi3Decoder, StatusFrameGivesStatesTemperaturesAndFaults) {
  BMWi3Decoder d;
  // Temperature bytes 4 to 7 carry an offset of 50: 75 gives 25, 70 gives 20 and 80 gives 30. In
  // byte 1, 0x21, the low digit gives locking status 1 and the high digit disconnect state 2.
  d.Observe(bmwFrame(0x1FA, {0x00, 0x21, 0x00, 0x00, 75, 0xFF, 70, 80}));
  const BatterySnapshot s = d.Snapshot();
  EXPECT_TRUE(s.ContactorState.Valid);
  EXPECT_EQ(s.ContactorState.Value, 2);
  EXPECT_EQ(s.ContactorState.Source, "BMW i3 PT-CAN 0x1FA");
  EXPECT_EQ(s.HVStatus.Value, "contactors engaged");
  EXPECT_EQ(s.HVIL.Value, "locking status 1");
  EXPECT_EQ(s.BMSState.Value, "disconnect=2 precharge=0 emergency=0");
  ASSERT_EQ(s.DTCs.size(), 1u);
  EXPECT_EQ(s.DTCs[0].Code, "BMW_SME_Locking");
  EXPECT_EQ(s.DTCs[0].Description, "HV battery locking status reported");
  EXPECT_EQ(s.DTCs[0].Status, "active SME status");
  EXPECT_EQ(s.DTCs[0].Source, "BMW i3 PT-CAN 0x1FA");
  EXPECT_EQ(s.DTCs[0].UpdatedAt, replyTime());
  // Sensor 2 (0xFF) leaves a gap in the numbering.
  ASSERT_EQ(s.Temperatures.size(), 3u);
  EXPECT_EQ(s.Temperatures[0].Index, 1);
  EXPECT_DOUBLE_EQ(s.Temperatures[0].Value, 25);
  EXPECT_EQ(s.Temperatures[1].Index, 3);
  EXPECT_DOUBLE_EQ(s.Temperatures[1].Value, 20);
  EXPECT_EQ(s.Temperatures[2].Index, 4);
  EXPECT_DOUBLE_EQ(s.MinTemperature.Value, 20);
  EXPECT_DOUBLE_EQ(s.MaxTemperature.Value, 30);
  EXPECT_DOUBLE_EQ(s.ManufacturerValues.at("Isolation external status").Value, 0);
  EXPECT_EQ(s.ManufacturerValues.at("SME service request").Unit, "code");
}

TEST(BMWi3Decoder, EveryStatusBitGivesItsFaultInOrder) {
  BMWi3Decoder d;
  d.Observe(bmwFrame(0x1FA, {0x0F, 0xC3, 0xFF, 0, 0xFF, 0xFF, 0xFF, 0xFF}));
  std::vector<std::string> codes;
  for (const DTC& e : d.Snapshot().DTCs) codes.push_back(e.Code);
  EXPECT_EQ(codes, (std::vector<std::string>{"BMW_SME_IsolationExternal", "BMW_SME_IsolationInternal", "BMW_SME_Locking",
                                             "BMW_SME_Emergency", "BMW_SME_ServiceRequest", "BMW_SME_DisconnectSwitch",
                                             "BMW_SME_IsolationWarning"}));
  EXPECT_EQ(d.Snapshot().HVStatus.Value, "contactors open");
  EXPECT_EQ(d.Snapshot().BMSState.Value, "disconnect=0 precharge=0 emergency=3");
}

TEST(BMWi3Decoder, StatusFrameReplacesListsEvenWithNothingToShow) {
  BMWi3Decoder d;
  // The first frame fills the temperature list with 25 to 28, so the empty list checked below
  // proves that the second frame cleared old entries.
  d.Observe(bmwFrame(0x1FA, {0x01, 0x00, 0x00, 0x00, 75, 76, 77, 78}));
  d.Observe(bmwFrame(0x1FA, {0x00, 0x00, 0x00, 0x00, 0xFF, 0xFF, 0xFF, 0xFF}, 1));
  const BatterySnapshot s = d.Snapshot();
  EXPECT_TRUE(s.Temperatures.empty());
  EXPECT_TRUE(s.DTCs.empty());
  // No sensor now: no extremes either.
  EXPECT_FALSE(s.MinTemperature.Valid);
  EXPECT_FALSE(s.MaxTemperature.Valid);
  EXPECT_EQ(s.HVStatus.Value, "contactors open");
  EXPECT_EQ(s.HVIL.Value, "OK");
  // -50 and 120 are outside the open window.
  d.Observe(bmwFrame(0x1FA, {0, 0, 0, 0, 0, 170, 0xFF, 0xFF}, 2));
  EXPECT_TRUE(d.Snapshot().Temperatures.empty());
}

TEST(BMWi3Decoder, CapacityFrameGivesEnergyAndVariant) {
  struct Case {
    uint32_t raw;
    bool stored;
    double kWh;
    const char* variant;
  };
  // The factor is 0.02 kWh per count: 1880 gives 37.6. The neighbours 1102 and 1103 sit on either
  // side of the step from 60 Ah to 94 Ah. 4095, which is 12 set bits, and 500, which would be 10
  // kWh, are refused.
  for (const Case& c : {Case{1880, true, 37.6, "120 Ah"}, Case{1102, true, 22.04, "60 Ah"}, Case{1103, true, 22.06, "94 Ah"},
                        Case{4095, false, 0, ""}, Case{500, false, 0, ""}}) {
    SCOPED_TRACE(c.raw);
    BMWi3Decoder d;
    // The 12-bit value lies in byte 5 and the low half of byte 6, for example 1880 = 0x758 as 0x58
    // and 0xF7. The upper halves of bytes 6 and 0 are set to ones to show that those bits are
    // masked off.
    d.Observe(bmwFrame(0x431, {0xF3, 0, 0, 0, 0, uint8_t(c.raw), uint8_t(0xF0 | (c.raw >> 8))}));
    const BatterySnapshot s = d.Snapshot();
    EXPECT_EQ(s.NominalEnergy.Valid, c.stored);
    EXPECT_EQ(s.BatteryVariant, c.variant);
    EXPECT_DOUBLE_EQ(s.ManufacturerValues.at("Service disconnect plug").Value, 3);
    if (c.stored) {
      EXPECT_NEAR(s.NominalEnergy.Value, c.kWh, 1e-9);
      EXPECT_EQ(s.NominalEnergy.Unit, "kWh");
      EXPECT_NEAR(s.ManufacturerValues.at("Maximum energy content").Value, c.kWh, 1e-9);
      EXPECT_EQ(s.Platform, "BMW i3 I01 / SME");
    } else {
      EXPECT_EQ(s.Platform, "I01 / SME");
      EXPECT_EQ(s.ManufacturerValues.count("Maximum energy content"), 0u);
    }
  }
}

TEST(BMWi3Decoder, EnergyLimitsAndStateOfCharge) {
  BMWi3Decoder d;
  d.Observe(bmwFrame(0x239, {0, 0x10, 0x27, 0xE8, 0x03}));  // 10000 Wh, 1000 x 0.02
  // Power limits count in steps of 3 W: 1000, 2000, 100 and 10000 become 3.0, 6.0, 0.3 and 30.0
  // kW.
  d.Observe(bmwFrame(0x40D, {0xE8, 0x03, 0xD0, 0x07, 0x64, 0x00, 0x10, 0x27}));
  // Charge percentages count in halves: 20, 180 and 111 are 10, 90 and 55.5 percent.
  d.Observe(bmwFrame(0x432, {0, 0, 20, 180, 111}));
  const BatterySnapshot s = d.Snapshot();
  EXPECT_DOUBLE_EQ(s.RemainingEnergy.Value, 10.0);
  EXPECT_DOUBLE_EQ(s.ManufacturerValues.at("Predicted charging target").Value, 20.0);
  EXPECT_DOUBLE_EQ(s.ChargeLimit.Value, 3.0);
  EXPECT_DOUBLE_EQ(s.RegenLimit.Value, 6.0);
  EXPECT_DOUBLE_EQ(s.ManufacturerValues.at("Power limit charge long-term").Value, 0.3);
  EXPECT_DOUBLE_EQ(s.DischargeLimit.Value, 30.0);
  EXPECT_EQ(s.DischargeLimit.Source, "BMW i3 PT-CAN 0x40D");
  EXPECT_DOUBLE_EQ(s.SOC.Value, 55.5);
  EXPECT_DOUBLE_EQ(s.ManufacturerValues.at("Requested SOC minimum").Value, 10);
  EXPECT_DOUBLE_EQ(s.ManufacturerValues.at("Requested SOC maximum").Value, 90);
}

TEST(BMWi3Decoder, SOCOutsideZeroToHundredIsDropped) {
  BMWi3Decoder d;
  // Raw 200 is exactly 100 percent and is accepted, so the upper bound belongs to the range.
  d.Observe(bmwFrame(0x432, {0, 0, 20, 180, 200}));
  d.Observe(bmwFrame(0x432, {0, 0, 0xFF, 0xFF, 201}, 1));  // 100.5 % and 127.5 %
  const BatterySnapshot s = d.Snapshot();
  EXPECT_DOUBLE_EQ(s.SOC.Value, 100);
  EXPECT_EQ(s.SOC.UpdatedAt, replyTime());
  EXPECT_DOUBLE_EQ(s.ManufacturerValues.at("Requested SOC maximum").Value, 90);
  EXPECT_EQ(s.CreatedAt, replyTime());
}

TEST(BMWi3Decoder, CountingSentEmptyShortAndForeignFrames) {
  BMWi3Decoder d;
  // This payload would decode to 400.0 V if it were taken, so the invalid PackVoltage below shows
  // that the direction kept it out.
  d.Observe(Frame{.Time = replyTime(), .ID = 0x112, .Data = {0x00, 0x20, 0xA0, 0x0F, 0, 0, 0, 0}, .Direction = "TX"});
  d.Observe(bmwFrame(0x112, {}));
  EXPECT_EQ(d.Snapshot().ObservedFrames, 0);
  EXPECT_FALSE(d.Snapshot().PackVoltage.Valid);
  d.Observe(bmwFrame(0x112, {0x00, 0x20, 0xA0}));  // short: counted only
  d.Observe(bmwFrame(0x3EB, {1}));
  d.Observe(bmwFrame(0x3EB, {2}));
  // A lower-case "tx" is not the program's own frame.
  d.Observe(Frame{.Time = replyTime(), .ID = 0x2BD, .Data = {1}, .Direction = "tx"});
  const BatterySnapshot s = d.Snapshot();
  EXPECT_EQ(s.ObservedFrames, 4);
  EXPECT_EQ(s.UniqueCANIDs, 3);
  EXPECT_FALSE(s.PackVoltage.Valid);
  EXPECT_EQ(s.Platform, "I01 / SME");
}

TEST(BMWi3Decoder, CellRoutineVoltages) {
  BMWi3Decoder d;
  EXPECT_FALSE(d.ApplyCellVoltage(97, 3.7, replyTime()));
  EXPECT_FALSE(d.ApplyCellVoltage(0, 3.7, replyTime()));
  EXPECT_FALSE(d.ApplyCellVoltage(5, 5.01, replyTime()));
  EXPECT_FALSE(d.ApplyCellVoltage(5, 1.49, replyTime()));
  // NaN compares false with both ends of a range, so a check written as below-or-above would let
  // it through.
  for (double notANumber : {std::nan(""), HUGE_VAL, -HUGE_VAL}) EXPECT_FALSE(d.ApplyCellVoltage(5, notANumber, replyTime()));
  EXPECT_TRUE(d.Snapshot().CellVoltages.empty());
  EXPECT_TRUE(d.Snapshot().ManufacturerValues.empty());
  // Five accepted calls give four entries: the second call for cell 5 updates the existing entry
  // in place, taking the newer time but keeping its first position.
  EXPECT_TRUE(d.ApplyCellVoltage(5, 3.70, replyTime(1)));
  EXPECT_TRUE(d.ApplyCellVoltage(5, 3.70, replyTime(2)));
  EXPECT_TRUE(d.ApplyCellVoltage(2, 3.65, replyTime(3)));
  EXPECT_TRUE(d.ApplyCellVoltage(9, 3.65, replyTime(4)));
  EXPECT_TRUE(d.ApplyCellVoltage(1, 3.72, replyTime(5)));
  const BatterySnapshot s = d.Snapshot();
  ASSERT_EQ(s.CellVoltages.size(), 4u);
  EXPECT_EQ(s.CellVoltages[0].Index, 5);  // arrival order is kept
  EXPECT_EQ(s.CellVoltages[0].UpdatedAt, replyTime(2));
  EXPECT_EQ(s.CellVoltages[0].Source, "BMW i3 SME read-only cell routine");
  EXPECT_EQ(s.CellVoltages[3].Index, 1);
  const auto& m = s.ManufacturerValues;
  EXPECT_DOUBLE_EQ(m.at("Cell min").Value, 3.65);
  EXPECT_DOUBLE_EQ(m.at("Cell min index").Value, 2);  // the first of the equal lowest
  EXPECT_DOUBLE_EQ(m.at("Cell max").Value, 3.72);
  EXPECT_DOUBLE_EQ(m.at("Cell max index").Value, 1);
  EXPECT_NEAR(m.at("Cell delta").Value, 70, 1e-9);
  EXPECT_EQ(m.at("Cell delta").Unit, "mV");
  EXPECT_EQ(s.CreatedAt, replyTime(5));
  EXPECT_EQ(s.Platform, "I01 / SME");  // the cell call leaves the platform alone
}

}  // namespace
}  // namespace twk::multibrand
