/*
 * Feeds built replies to the Leaf battery decoder, group by group, and checks the snapshot after
 * each. ApplyLBC takes the group asked for and the reply, and the reply's length decides whether
 * it is decoded and, for group 0x01, which layout applies. Values persist between calls, so the
 * tests step the reply time to tell fresh values from kept ones. A false result does not always
 * mean that nothing changed: group 0x04 can clear its sensors and group 0x61 can set the platform
 * while returning false.
 */
#include "multibrand/nissan_leaf.h"

#include <gtest/gtest.h>

#include "multibrand/tests/reply_bytes.h"

namespace twk::multibrand {
namespace {

using testing::Bytes;
using testing::replyTime;

using testing::group;

TEST(NissanLeafDecoder, Group01ByLengthTellsTheGeneration) {
  NissanLeafDecoder d;
  // ZE1: 53 bytes.
  ASSERT_TRUE(d.ApplyLBC(0x01, group(0x01, 53).be16(30, 9216).be24(33, 654321).be24(37, 1151234), replyTime(1)));
  BatterySnapshot s = d.Snapshot();
  // SOC and capacity are in ten-thousandths: 654321 gives 65.4321 %.
  EXPECT_NEAR(s.SOC.Value, 65.4321, 1e-9);
  EXPECT_EQ(s.SOC.Source, "Nissan LBC 0x2101");
  // In the 53-byte layout Hx is the raw value over 102.4: 9216 / 102.4 = 90.
  EXPECT_NEAR(s.ManufacturerValues.at("Hx").Value, 90.0, 1e-9);
  EXPECT_NEAR(s.ManufacturerValues.at("Capacity Ah").Value, 115.1234, 1e-9);
  EXPECT_EQ(s.ManufacturerValues.at("Capacity Ah").Unit, "Ah");
  EXPECT_EQ(s.Platform, "ZE1 (40/62 kWh)");
  EXPECT_EQ(s.CreatedAt, replyTime(1));

  // ZE0/AZE0: any other length of at least 38; SOC stays as it was.
  ASSERT_TRUE(d.ApplyLBC(0x01, group(0x01, 40).be16(28, 8512).be24(35, 661234), replyTime(2)));
  s = d.Snapshot();
  // The shorter layout puts Hx at byte 28 in hundredths, so 8512 is 85.12, and capacity at byte
  // 35.
  EXPECT_NEAR(s.ManufacturerValues.at("Hx").Value, 85.12, 1e-9);
  EXPECT_NEAR(s.ManufacturerValues.at("Capacity Ah").Value, 66.1234, 1e-9);
  EXPECT_EQ(s.Platform, "ZE0 / AZE0 (24/30 kWh)");
  // This layout yields no SOC, so the one from the earlier reply stays with its old time.
  EXPECT_EQ(s.SOC.UpdatedAt, replyTime(1));

  // Capacity fills bytes 35 to 37, so 37 bytes cut off its last one.
  EXPECT_FALSE(d.ApplyLBC(0x01, group(0x01, 37), replyTime(3)));
  EXPECT_EQ(d.Snapshot().CreatedAt, replyTime(2));
}

TEST(NissanLeafDecoder, Group01SOCKeepsTheSOCWindow) {
  NissanLeafDecoder d;
  ASSERT_TRUE(d.ApplyLBC(0x01, group(0x01, 53).be24(33, 500000), replyTime(1)));
  // The call still succeeds, since Hx from the same reply is stored; only SOC keeps its earlier
  // value and time.
  ASSERT_TRUE(d.ApplyLBC(0x01, group(0x01, 53).be24(33, 0xFFFFFF), replyTime(2)));  // 1677.7 %: dropped
  const BatterySnapshot s = d.Snapshot();
  EXPECT_DOUBLE_EQ(s.SOC.Value, 50);
  EXPECT_EQ(s.SOC.UpdatedAt, replyTime(1));
  EXPECT_EQ(s.ManufacturerValues.at("Hx").UpdatedAt, replyTime(2));
}

TEST(NissanLeafDecoder, Group02CellsAndPackVoltage) {
  NissanLeafDecoder d;
  Bytes r = group(0x02, 198);
  // Cell j is a 16-bit millivolt value at byte 2j, so cell 96 ends at byte 193, just before the
  // pack voltage at 194.
  for (int j = 1; j <= 96; ++j) r.be16(2 * j, 3900 + j);
  r.be16(2 * 10, 1000).be16(2 * 11, 5000).be16(2 * 12, 3800).be16(194, 37612);
  ASSERT_TRUE(d.ApplyLBC(0x02, r, replyTime()));
  const BatterySnapshot s = d.Snapshot();
  ASSERT_EQ(s.CellVoltages.size(), 94u);  // exactly 1 V and 5 V are not cells
  // Cells 10 and 11 are dropped, so position 9 holds cell 12; the numbering keeps the gap.
  EXPECT_EQ(s.CellVoltages[9].Index, 12);
  EXPECT_NEAR(s.PackVoltage.Value, 376.12, 1e-9);
  EXPECT_NEAR(s.ManufacturerValues.at("Cell min").Value, 3.8, 1e-9);
  EXPECT_NEAR(s.ManufacturerValues.at("Cell max").Value, 3.996, 1e-9);
  // Cell 12 at 3800 mV is the lowest and cell 96 at 3996 mV the highest, giving 196 mV.
  EXPECT_NEAR(s.ManufacturerValues.at("Cell delta").Value, 196, 1e-6);
  EXPECT_FALSE(s.PackPower.Valid);  // no current from this brand

  // No usable cell: the list is emptied, the pack voltage is stored whatever it is.
  ASSERT_TRUE(d.ApplyLBC(0x02, group(0x02, 198).be16(194, 2), replyTime(1)));
  // Unlike the Kia cell block, an unusable reply here clears the list and still succeeds.
  EXPECT_TRUE(d.Snapshot().CellVoltages.empty());
  EXPECT_NEAR(d.Snapshot().PackVoltage.Value, 0.02, 1e-12);
  // The cell extremes are not cleared with the list; they keep the value and time of the earlier
  // reply.
  EXPECT_EQ(d.Snapshot().ManufacturerValues.at("Cell min").UpdatedAt, replyTime());
  EXPECT_FALSE(d.ApplyLBC(0x02, group(0x02, 197), replyTime(2)));
}

TEST(NissanLeafDecoder, Group04Temperatures) {
  NissanLeafDecoder d;
  // Sensors sit three bytes apart, and a higher raw value is colder: (710 - raw) x 0.102, so 710
  // is 0 °C, 220 is 49.98 °C and 600 is 11.22 °C. 0xFFFF is skipped.
  ASSERT_TRUE(d.ApplyLBC(0x04, group(0x04, 16).be16(2, 710).be16(5, 0xFFFF).be16(8, 220).be16(11, 600), replyTime()));
  BatterySnapshot s = d.Snapshot();
  ASSERT_EQ(s.Temperatures.size(), 3u);
  EXPECT_EQ(s.Temperatures[0].Index, 1);
  EXPECT_DOUBLE_EQ(s.Temperatures[0].Value, 0);
  EXPECT_EQ(s.Temperatures[1].Index, 2);  // numbered as accepted: no gap
  EXPECT_NEAR(s.Temperatures[1].Value, 49.98, 1e-9);
  EXPECT_EQ(s.Temperatures[2].Index, 3);
  EXPECT_NEAR(s.Temperatures[2].Value, 11.22, 1e-9);
  EXPECT_DOUBLE_EQ(s.MinTemperature.Value, 0);
  EXPECT_NEAR(s.MaxTemperature.Value, 49.98, 1e-9);
  EXPECT_EQ(s.MaxTemperature.Source, "Nissan LBC 0x2104");

  // Nothing usable: the list is emptied and the call gives false; the extremes
  // go with the sensors they summarised.
  EXPECT_FALSE(d.ApplyLBC(0x04, group(0x04, 16).be16(2, 0xFFFF).be16(5, 0xFFFF).be16(8, 2000).be16(11, 0xFFFE), replyTime(1)));
  s = d.Snapshot();
  EXPECT_TRUE(s.Temperatures.empty());
  EXPECT_FALSE(s.MinTemperature.Valid);
  EXPECT_FALSE(s.MaxTemperature.Valid);
  // CreatedAt stays at the last successful reply even though this one emptied the list.
  EXPECT_EQ(s.CreatedAt, replyTime());
  EXPECT_FALSE(d.ApplyLBC(0x04, group(0x04, 15), replyTime(2)));
}

TEST(NissanLeafDecoder, Group06BalancingCountsLowNibbles) {
  NissanLeafDecoder d;
  // Only the low four bits of a byte count: 0xFF gives 4 and 0xF1 gives 1, so 5. Counting whole
  // bytes would give 13.
  ASSERT_TRUE(d.ApplyLBC(0x06, group(0x06, 26).at(2, {0xFF, 0xF1}), replyTime()));
  EXPECT_DOUBLE_EQ(d.Snapshot().ManufacturerValues.at("Balancing cells").Value, 5);
  EXPECT_EQ(d.Snapshot().ManufacturerValues.at("Balancing cells").Unit, "cells");
  // The length must be exactly 26; a longer reply is refused as well as a shorter one.
  EXPECT_FALSE(d.ApplyLBC(0x06, group(0x06, 27), replyTime()));
  EXPECT_FALSE(d.ApplyLBC(0x06, group(0x06, 25), replyTime()));
}

TEST(NissanLeafDecoder, Group61HealthSetsTheZE1Platform) {
  NissanLeafDecoder d;
  // SOH is in hundredths of a percent at byte 4: 9234 is 92.34 %.
  ASSERT_TRUE(d.ApplyLBC(0x61, group(0x61, 331).be16(4, 9234), replyTime(1)));
  EXPECT_NEAR(d.Snapshot().SOH.Value, 92.34, 1e-9);
  // A 40-byte group 0x01 reply switches the platform away from ZE1, so the next step can show
  // group 0x61 setting it back.
  ASSERT_TRUE(d.ApplyLBC(0x01, group(0x01, 40), replyTime(2)));
  EXPECT_EQ(d.Snapshot().Platform, "ZE0 / AZE0 (24/30 kWh)");
  // 125.00 % is dropped, but the reply's length still names the ZE1.
  EXPECT_FALSE(d.ApplyLBC(0x61, group(0x61, 331).at(4, {0x30, 0xD4}), replyTime(3)));
  const BatterySnapshot s = d.Snapshot();
  EXPECT_NEAR(s.SOH.Value, 92.34, 1e-9);
  EXPECT_EQ(s.Platform, "ZE1 (40/62 kWh)");
  // The platform changed, but CreatedAt did not, because the call stored no value and gave false.
  EXPECT_EQ(s.CreatedAt, replyTime(2));
  EXPECT_FALSE(d.ApplyLBC(0x61, group(0x61, 330).be16(4, 9000), replyTime(4)));
}

TEST(NissanLeafDecoder, ForeignAndUnknownRepliesChangeNothing) {
  NissanLeafDecoder d;
  const BatterySnapshot before = d.Snapshot();
  // The bytes have the length and SOC of a good 0x01 reply, so only the echoed group 0x02 can
  // cause the refusal.
  EXPECT_FALSE(d.ApplyLBC(0x01, group(0x02, 53).be24(33, 500000), replyTime()));
  EXPECT_FALSE(d.ApplyLBC(0x01, Bytes(53, {0x7F, 0x21, 0x12}), replyTime()));
  // One byte has no group to compare, so the length must be checked before the echo is read.
  EXPECT_FALSE(d.ApplyLBC(0x01, Bytes(1, {0x61}), replyTime()));
  // Long enough and correctly echoed, but 0x03 is not a group this decoder handles.
  EXPECT_FALSE(d.ApplyLBC(0x03, group(0x03, 60), replyTime()));
  const BatterySnapshot after = d.Snapshot();
  EXPECT_FALSE(after.SOC.Valid);
  EXPECT_TRUE(after.ManufacturerValues.empty());
  EXPECT_EQ(after.Platform, before.Platform);
  EXPECT_EQ(after.CreatedAt, before.CreatedAt);
  EXPECT_TRUE(after.DTCs.empty());
}

}  // namespace
}  // namespace twk::multibrand
