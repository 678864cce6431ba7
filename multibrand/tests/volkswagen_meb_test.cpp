/*
 * Pins down how the Volkswagen MEB decoder turns the data bytes of one reply into snapshot values,
 * with the 62 hi lo header already removed. Pack values are checked one identifier at a time,
 * while the cell and power tests send several replies to one decoder to see how the results
 * combine. Accepted replies set the value, platform text and time; refused ones must leave the
 * snapshot as it was.
 */
#include "multibrand/volkswagen_meb.h"

#include <gtest/gtest.h>

#include "multibrand/tests/reply_bytes.h"

namespace twk::multibrand {
namespace {

using testing::replyTime;

TEST(VolkswagenMEBDecoder, PackValues) {
  struct Case {
    uint16_t did;
    std::vector<uint8_t> data;
    bool ok;
    double value;
  };
  // The rows give the scales: SOC is raw × 0.4 (250 is 100 %), voltage raw / 4 (1500 is 375 V) and
  // current (raw - 150000) / 100 (146476 is -35.24 A). The refused rows are out of range or too
  // short. For those, `value` isn't read.
  const Case cases[] = {
      {0x028C, {0xFA}, true, 100},
      {0x028C, {0xFB}, false, 0},
      {0x028C, {}, false, 0},
      {0x1E3B, {0x05, 0xDC}, true, 375},
      {0x1E3B, {0x01, 0x90}, false, 0},  // 100 V
      {0x1E3B, {0x05}, false, 0},
      {0x1E3D, {0x00, 0x02, 0x49, 0xF0}, true, 0},
      {0x1E3D, {0x00, 0x02, 0x3C, 0x2C}, true, -35.24},
      {0x1E3D, {0x00, 0x00, 0x00, 0x00}, true, -1500},
      {0x1E3D, {0x00, 0x06, 0x1A, 0x80}, false, 0},  // 400000: 2500 A
      {0x1E3D, {0x00, 0x02, 0x49}, false, 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(::testing::Message() << std::hex << c.did << " " << c.data.size());
    // A new decoder for each row, because a refused reply keeps the earlier value and would
    // otherwise show the previous row's as valid.
    VolkswagenMEBDecoder d;
    EXPECT_EQ(d.ApplyDID(c.did, c.data, replyTime()), c.ok);
    const BatterySnapshot s = d.Snapshot();
    // All three branches are members of `s`, so the reference points into the snapshot and no copy
    // is made.
    const NumberValue& v = c.did == 0x028C ? s.SOC : c.did == 0x1E3B ? s.PackVoltage : s.PackCurrent;
    EXPECT_EQ(v.Valid, c.ok);
    if (c.ok) {
      EXPECT_NEAR(v.Value, c.value, 1e-9);
      // Raw 150000 is exactly zero current and must not come out as -0.
      EXPECT_FALSE(std::signbit(v.Value) && v.Value == 0);
      EXPECT_EQ(s.Platform, "MEB / Volkswagen ID");
      EXPECT_EQ(s.CreatedAt, replyTime());
    } else {
      EXPECT_EQ(s.Platform, "MEB — wykrywanie BMS");
    }
  }
}

TEST(VolkswagenMEBDecoder, OneTemperatureSensor) {
  VolkswagenMEBDecoder d;
  // 0x5A is 90, and 90 / 2 - 40 = 5 °C. With a single sensor, that reading is the minimum and the
  // maximum alike.
  ASSERT_TRUE(d.ApplyDID(0x2A0B, std::vector<uint8_t>{0x5A}, replyTime()));
  EXPECT_FALSE(d.ApplyDID(0x2A0B, std::vector<uint8_t>{}, replyTime(1)));
  const BatterySnapshot s = d.Snapshot();
  ASSERT_EQ(s.Temperatures.size(), 1u);
  EXPECT_EQ(s.Temperatures[0].Index, 1);
  EXPECT_DOUBLE_EQ(s.Temperatures[0].Value, 5);
  EXPECT_EQ(s.Temperatures[0].Source, "VW MEB BMS UDS 0x2A0B");
  EXPECT_DOUBLE_EQ(s.MinTemperature.Value, 5);
  EXPECT_DOUBLE_EQ(s.MaxTemperature.Value, 5);
}

TEST(VolkswagenMEBDecoder, CellsKeepArrivalOrderAndExtremes) {
  VolkswagenMEBDecoder d;
  ASSERT_TRUE(d.ApplyDID(0x1E44, std::vector<uint8_t>{0x0A, 0x1E}, replyTime(1)));  // cell 5: 3.59 V
  ASSERT_TRUE(d.ApplyDID(0x1E40, std::vector<uint8_t>{0x0A, 0x28}, replyTime(2)));  // cell 1: 3.6 V
  ASSERT_TRUE(d.ApplyDID(0x1EAB, std::vector<uint8_t>{0x0A, 0x1E}, replyTime(3)));  // cell 108: 3.59 V
  EXPECT_FALSE(d.ApplyDID(0x1E41, std::vector<uint8_t>{0x01, 0xF4}, replyTime(4)));  // 1.5 V after the offset
  EXPECT_FALSE(d.ApplyDID(0x1E42, std::vector<uint8_t>{0x0F, 0xA0}, replyTime(4)));  // 5.0 V
  // 0x1EAC is one past cell 108, so it is refused although its voltage would be fine.
  EXPECT_FALSE(d.ApplyDID(0x1EAC, std::vector<uint8_t>{0x0A, 0x28}, replyTime(4)));
  const BatterySnapshot s = d.Snapshot();
  std::vector<int> indexes;
  for (const auto& c : s.CellVoltages) indexes.push_back(c.Index);
  // The index is the identifier minus 0x1E3F, so 0x1E44 is cell 5. The list isn't sorted by it:
  // callers must use `Index`, not the position.
  EXPECT_EQ(indexes, (std::vector<int>{5, 1, 108}));
  EXPECT_NEAR(s.CellVoltages[1].Value, 3.6, 1e-9);
  const auto& m = s.ManufacturerValues;
  EXPECT_NEAR(m.at("Cell min").Value, 3.59, 1e-9);
  // Cells 5 and 108 are both at 3.59 V. The one that arrived first keeps the minimum.
  EXPECT_DOUBLE_EQ(m.at("Cell min index").Value, 5);
  EXPECT_NEAR(m.at("Cell max").Value, 3.6, 1e-9);
  EXPECT_DOUBLE_EQ(m.at("Cell max index").Value, 1);
  // The delta is in millivolts: 3.6 V - 3.59 V is 10.
  EXPECT_NEAR(m.at("Cell delta").Value, 10, 1e-6);
  EXPECT_EQ(m.at("Cell delta").Source, "VW MEB BMS UDS 0x1EAB");
  EXPECT_EQ(s.CreatedAt, replyTime(3));
}

// 375 V × -35.24 A gives -13.215 kW. The source is that of the current reply, the call that
// completed the pair.
TEST(VolkswagenMEBDecoder, PackPowerTakesTheCallsSource) {
  VolkswagenMEBDecoder d;
  ASSERT_TRUE(d.ApplyDID(0x1E3B, std::vector<uint8_t>{0x05, 0xDC}, replyTime()));
  ASSERT_TRUE(d.ApplyDID(0x1E3D, std::vector<uint8_t>{0x00, 0x02, 0x3C, 0x2C}, replyTime(1)));
  const NumberValue p = d.Snapshot().PackPower;
  EXPECT_NEAR(p.Value, 375 * -35.24 / 1000, 1e-9);
  EXPECT_EQ(p.Source, "VW MEB BMS UDS 0x1E3D");
}

}  // namespace
}  // namespace twk::multibrand
