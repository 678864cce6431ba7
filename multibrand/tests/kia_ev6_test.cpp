/*
 * Feeds hand-built replies to the E-GMP decoder and checks the snapshot that results. Each test
 * makes its own decoder, passes bytes with the identifier asked for to ApplyDID, and then reads
 * Snapshot. Replies build on each other: an accepted one updates its fields and CreatedAt, while a
 * value out of its window leaves the earlier one standing. The reply times differ within a test so
 * that CreatedAt shows which reply last counted.
 */
#include "multibrand/kia_ev6.h"

#include <gtest/gtest.h>

#include "multibrand/tests/reply_bytes.h"

namespace twk::multibrand {
namespace {

using testing::Bytes;
using testing::replyTime;

using testing::reply;

// A full 0x0101 reply: 400.0 V, -20.0 A, SOC 50 %, sensors 21..25 °C.
Bytes packStatus(std::size_t length = 53) {
  // The length decides which optional fields exist, so the later groups are written only when the
  // reply has room for them.
  Bytes r = reply(0x0101, length);
  // SOC is half the byte plus 3: 94 / 2 + 3 = 50. Current is signed tenths: 0xFF38 is -200, so
  // -20.0 A. Voltage is unsigned tenths: 0x0FA0 is 4000, so 400.0 V.
  r.at(7, {94}).at(13, {0xFF, 0x38}).at(15, {0x0F, 0xA0}).at(19, {21, 22, 23, 24, 25});
  // These four bytes fill offsets 26 to 29, hence the minimum of 30. Cell voltages count 0.02 V:
  // 190 gives 3.80 V.
  if (length >= 30) r.at(26, {190, 7, 185, 42});  // max 3.80 V cell 7, min 3.70 V cell 42
  if (length >= 53) {
    // The last counter fills bytes 49 to 52, hence 53. The auxiliary voltage and the first four
    // counters are in tenths, and the operating time is in seconds, so 3600 becomes 1 h.
    r.at(32, {138}).be32(33, 123456).be32(37, 654321).be32(41, 1000).be32(45, 2000).be32(49, 3600);
  }
  return r;
}

TEST(KiaEV6Decoder, PackStatusValues) {
  KiaEV6Decoder d;
  ASSERT_TRUE(d.ApplyDID(0x0101, packStatus(), replyTime()));
  const BatterySnapshot s = d.Snapshot();
  EXPECT_DOUBLE_EQ(s.SOC.Value, 50);
  EXPECT_EQ(s.SOC.Source, "KIA/HYUNDAI E-GMP BMS UDS 0x0101");
  EXPECT_NEAR(s.PackCurrent.Value, -20.0, 1e-9);
  EXPECT_NEAR(s.PackVoltage.Value, 400.0, 1e-9);
  // 400 V x -20 A / 1000 = -8 kW; the sign follows the current.
  EXPECT_NEAR(s.PackPower.Value, -8.0, 1e-9);
  EXPECT_EQ(s.PackPower.Source, "KIA/HYUNDAI E-GMP calculated");
  ASSERT_EQ(s.Temperatures.size(), 5u);
  EXPECT_DOUBLE_EQ(s.MinTemperature.Value, 21);
  EXPECT_DOUBLE_EQ(s.MaxTemperature.Value, 25);
  const auto& m = s.ManufacturerValues;
  EXPECT_NEAR(m.at("Pack global max cell voltage").Value, 3.8, 1e-9);
  EXPECT_NEAR(m.at("Pack global min cell voltage").Value, 3.7, 1e-9);
  EXPECT_DOUBLE_EQ(m.at("Pack global max cell index").Value, 7);
  EXPECT_DOUBLE_EQ(m.at("Pack global min cell index").Value, 42);
  // The delta is in millivolts: (190 - 185) x 0.02 V = 100 mV.
  EXPECT_NEAR(m.at("Pack global cell delta").Value, 100, 1e-6);
  EXPECT_NEAR(m.at("12V auxiliary voltage").Value, 13.8, 1e-9);
  EXPECT_NEAR(m.at("Cumulative charge current").Value, 12345.6, 1e-6);
  EXPECT_NEAR(m.at("Cumulative discharge current").Value, 65432.1, 1e-6);
  EXPECT_NEAR(m.at("Cumulative energy charged").Value, 100, 1e-9);
  EXPECT_NEAR(m.at("Cumulative energy discharged").Value, 200, 1e-9);
  EXPECT_NEAR(m.at("BMS operating time").Value, 1.0, 1e-6);
  EXPECT_EQ(m.at("BMS operating time").Unit, "h");
  EXPECT_EQ(s.Platform, "KIA / HYUNDAI E-GMP BMS");
  EXPECT_EQ(s.CreatedAt, replyTime());
}

// The ends differ by field: SOC accepts exactly 100 %, while current refuses exactly 2000 A either
// way and voltage refuses exactly 100 V and 1000 V.
TEST(KiaEV6Decoder, PackStatusWindows) {
  struct Case {
    const char* what;
    std::size_t offset;
    std::vector<uint8_t> bytes;
    bool stored;
    double value;
  };
  const Case cases[] = {
      {"SOC 3 %", 7, {0x00}, true, 3},          {"SOC 100 %", 7, {0xC2}, true, 100},
      {"SOC 100.5 %", 7, {0xC3}, false, 0},     {"current -20 A", 13, {0xFF, 0x38}, true, -20},
      {"current 2000 A", 13, {0x4E, 0x20}, false, 0}, {"current -2000 A", 13, {0xB1, 0xE0}, false, 0},
      {"voltage 100 V", 15, {0x03, 0xE8}, false, 0},  {"voltage 400 V", 15, {0x0F, 0xA0}, true, 400},
      {"voltage 1000 V", 15, {0x27, 0x10}, false, 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    KiaEV6Decoder d;
    // 17 bytes is just enough to hold the voltage at 15 and 16, and stops before the temperatures.
    Bytes r = reply(0x0101, 17);
    for (std::size_t i = 0; i < c.bytes.size(); ++i) r.bytes[c.offset + i] = c.bytes[i];
    // The result is not checked, because the untouched zero bytes still decode as SOC 3 % and 0 A,
    // so a reply with a refused field can succeed.
    d.ApplyDID(0x0101, r, replyTime());
    const BatterySnapshot s = d.Snapshot();
    // The offset of the patched bytes selects the field to look at: 7 is SOC, 13 current, 15
    // voltage.
    const NumberValue& v = c.offset == 7 ? s.SOC : c.offset == 13 ? s.PackCurrent : s.PackVoltage;
    EXPECT_EQ(v.Valid, c.stored);
    if (c.stored) {
      EXPECT_NEAR(v.Value, c.value, 1e-9);
    }
  }
}

TEST(KiaEV6Decoder, DroppedSensorLeavesAGap) {
  KiaEV6Decoder d;
  Bytes r = reply(0x0101, 24);
  // 0xFF as SOC would be 130.5 %. Sensors are signed bytes, so 0x80 is -128 and is dropped, while
  // 119 still passes.
  r.at(7, {0xFF}).at(15, {0, 0}).at(19, {10, 11, 0x80, 13, 119});  // SOC, voltage out of window
  ASSERT_TRUE(d.ApplyDID(0x0101, r, replyTime()));
  const BatterySnapshot s = d.Snapshot();
  std::vector<int> indexes;
  for (const auto& t : s.Temperatures) indexes.push_back(t.Index);
  // Index is the sensor's place in the reply, so dropping the third does not renumber the fourth
  // and fifth.
  EXPECT_EQ(indexes, (std::vector<int>{1, 2, 4, 5}));
  EXPECT_DOUBLE_EQ(s.MaxTemperature.Value, 119);
  // None accepted: the earlier list and extremes stay.
  Bytes bad = reply(0x0101, 24);
  // As signed bytes the sensors are -128, -50, 120, -127 and -56, so the window excludes both -50
  // and 120. Current is 2000 A and voltage 0, leaving nothing to accept.
  bad.at(7, {0xFF}).at(13, {0x4E, 0x20}).at(19, {0x80, 0xCE, 120, 0x81, 200});
  EXPECT_FALSE(d.ApplyDID(0x0101, bad, replyTime(1)));
  EXPECT_EQ(d.Snapshot().Temperatures.size(), 4u);
}

TEST(KiaEV6Decoder, ShortPackStatusStoresNoCellExtremes) {
  KiaEV6Decoder d;
  // One byte short of the 30 that the cell extremes need; the fields before them must still
  // decode.
  ASSERT_TRUE(d.ApplyDID(0x0101, packStatus(29), replyTime()));
  const BatterySnapshot s = d.Snapshot();
  EXPECT_TRUE(s.SOC.Valid && s.PackCurrent.Valid && s.PackVoltage.Valid);
  EXPECT_EQ(s.Temperatures.size(), 5u);
  EXPECT_TRUE(s.ManufacturerValues.empty());
}

TEST(KiaEV6Decoder, CellDeltaUsesTheScaledBytesAsTheyAre) {
  KiaEV6Decoder d;
  Bytes r = reply(0x0101, 30);
  // 0xFF is 5.1 V, which is not stored, and 0xB4 is 3.6 V. The delta still uses both: 5.1 - 3.6 =
  // 1.5 V, or 1500 mV.
  r.at(7, {94}).at(26, {0xFF, 1, 0xB4, 2});
  ASSERT_TRUE(d.ApplyDID(0x0101, r, replyTime()));
  const auto& m = d.Snapshot().ManufacturerValues;
  EXPECT_EQ(m.count("Pack global max cell voltage"), 0u);  // 5.1 V
  EXPECT_NEAR(m.at("Pack global min cell voltage").Value, 3.6, 1e-9);
  EXPECT_NEAR(m.at("Pack global cell delta").Value, 1500, 1e-6);
}

TEST(KiaEV6Decoder, CellBlock) {
  KiaEV6Decoder d;
  Bytes r = reply(0x0102, 27);
  // Cell 1 sits at byte 7, so cell i is at i + 6; its byte 181 reads 3.62 V.
  for (int i = 1; i <= 20; ++i) r.bytes[i + 6] = uint8_t(180 + i);
  r.bytes[7 + 4] = 99;  // cell 5: 1.98 V is dropped
  ASSERT_TRUE(d.ApplyDID(0x0102, r, replyTime()));
  BatterySnapshot s = d.Snapshot();
  ASSERT_EQ(s.CellVoltages.size(), 19u);
  // Position 4 holds cell 6, because the dropped cell 5 leaves a gap in the numbering.
  EXPECT_EQ(s.CellVoltages[4].Index, 6);
  EXPECT_NEAR(s.CellVoltages[0].Value, 3.62, 1e-9);
  EXPECT_EQ(s.CellVoltages[0].Unit, "V");
  EXPECT_EQ(s.CellVoltages[0].Source, "KIA/HYUNDAI E-GMP BMS UDS 0x0102");

  // A block cut short is accepted for the cells it holds: 20 bytes less 7 before the first cell
  // leaves 13, each 4.0 V.
  ASSERT_TRUE(d.ApplyDID(0x0102, Bytes(20, {0x62, 0x01, 0x02, 0, 0, 0, 0, 200, 200, 200, 200, 200, 200, 200, 200, 200, 200,
                                            200, 200, 200}),
                         replyTime(1)));
  s = d.Snapshot();
  ASSERT_EQ(s.CellVoltages.size(), 13u);  // replaced, cells 1 to 13
  EXPECT_EQ(s.CellVoltages.back().Index, 13);

  // With no usable cell the call fails and the old list and CreatedAt stay.
  EXPECT_FALSE(d.ApplyDID(0x0102, reply(0x0102, 27), replyTime(2)));  // all 0 V
  EXPECT_EQ(d.Snapshot().CellVoltages.size(), 13u);
  EXPECT_EQ(d.Snapshot().CreatedAt, replyTime(1));
}

TEST(KiaEV6Decoder, HealthAndLimits) {
  KiaEV6Decoder d;
  Bytes r = reply(0x0105, 35);
  // Limits are in hundredths of a kW (25000 is 250), SOH and deterioration in tenths of a percent
  // (987 is 98.7), and display SOC uses the half-plus-3 scale: 0xC2 is 194, so 100 %.
  r.be16(19, 25000).be16(21, 32000).be16(28, 987).be16(30, 12).at(33, {17, 0xC2});
  ASSERT_TRUE(d.ApplyDID(0x0105, r, replyTime()));
  const BatterySnapshot s = d.Snapshot();
  EXPECT_NEAR(s.SOH.Value, 98.7, 1e-9);
  EXPECT_NEAR(s.ChargeLimit.Value, 250, 1e-9);
  EXPECT_NEAR(s.DischargeLimit.Value, 320, 1e-9);
  EXPECT_NEAR(s.ManufacturerValues.at("Display SOC").Value, 100, 1e-9);
  EXPECT_NEAR(s.ManufacturerValues.at("Minimum deterioration").Value, 1.2, 1e-9);
  EXPECT_DOUBLE_EQ(s.ManufacturerValues.at("Minimum deterioration cell").Value, 17);

  // SOH 120.1 % is dropped; 16 bits of limit never reach 1000 kW; the manufacturer values do not count.
  Bytes out = reply(0x0105, 35);
  out.be16(19, 0xFFFF).be16(21, 0xFFFF).be16(28, 1201).at(34, {0});
  EXPECT_TRUE(d.ApplyDID(0x0105, out, replyTime(1)));
  EXPECT_NEAR(d.Snapshot().SOH.Value, 98.7, 1e-9);
  EXPECT_NEAR(d.Snapshot().ChargeLimit.Value, 655.35, 1e-9);
  EXPECT_NEAR(d.Snapshot().ManufacturerValues.at("Display SOC").Value, 3, 1e-9);
  // The charge limit starts at byte 19, so 19 bytes end just before it.
  EXPECT_FALSE(d.ApplyDID(0x0105, reply(0x0105, 19), replyTime(2)));
  EXPECT_EQ(d.Snapshot().CreatedAt, replyTime(1));
}

TEST(KiaEV6Decoder, RejectedShapesChangeNothing) {
  KiaEV6Decoder d;
  const BatterySnapshot before = d.Snapshot();
  EXPECT_FALSE(d.ApplyDID(0x0101, Bytes(8, {0x7F, 0x22, 0x31}), replyTime()));
  // The identifier echoed in the reply must equal the one asked for, even when the rest would
  // decode.
  EXPECT_FALSE(d.ApplyDID(0x0101, Bytes(53, {0x62, 0x01, 0x05}).at(7, {94}), replyTime()));  // another identifier's reply
  EXPECT_FALSE(d.ApplyDID(0x0101, Bytes(2, {0x62, 0x01}), replyTime()));
  // Well formed and correctly echoed, but 0x0103 is not an identifier this decoder handles.
  EXPECT_FALSE(d.ApplyDID(0x0103, Bytes(53, {0x62, 0x01, 0x03}).at(7, {94}), replyTime()));
  const BatterySnapshot after = d.Snapshot();
  EXPECT_FALSE(after.SOC.Valid);
  EXPECT_EQ(after.CreatedAt, before.CreatedAt);
  // The starting text; an accepted status reply replaces it, as PackStatusValues shows.
  EXPECT_EQ(after.Platform, "E-GMP / BMS UDS");
}

}  // namespace
}  // namespace twk::multibrand
