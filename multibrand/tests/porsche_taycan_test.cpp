/*
 * Feeds hand-built replies straight into the Porsche Taycan decoder and checks the snapshot that
 * comes out, with no link or simulator between. A test builds a reply whose payload starts at byte
 * 3, passes it to ApplyDID with a chosen time, and reads the result through Snapshot. The decoder
 * keeps state between replies, so the order of the ApplyDID calls matters wherever a later reply
 * replaces, keeps or depends on an earlier value. The cases pin down scaling, accepted ranges,
 * numbering of cells and sensors, and what remains after a rejected reply.
 */
#include "multibrand/porsche_taycan.h"

#include <gtest/gtest.h>

#include "multibrand/tests/reply_bytes.h"

namespace twk::multibrand {
namespace {

using testing::Bytes;
using testing::replyTime;

using testing::reply;

// at() throws when the name is absent, so a value the decoder didn't store fails the test instead
// of reading as zero.
double manufacturer(const BatterySnapshot& s, const std::string& name) { return s.ManufacturerValues.at(name).Value; }

TEST(PorscheTaycanDecoder, CoreValues) {
  struct Case {
    uint16_t did;
    std::vector<uint8_t> data;
    bool ok;
    double value;
  };
  // Voltage counts tenths of a volt: 0x1F40 is 8000, or 800 V, while 0x03E8 would be 100 V and is
  // refused. Current is raw * 2.56 - 1500: 0x0249 is 585, which gives 1497.6 - 1500 = -2.4 A, and
  // 0x0F42 would give about 8499 A, which is refused. The lone 0x1F is half of a two-byte value.
  const Case cases[] = {
      {0x028C, {77}, true, 77},          {0x028C, {101}, false, 0},
      {0x1801, {0x1F, 0x40}, true, 800}, {0x1801, {0x03, 0xE8}, false, 0}, {0x1801, {0x1F}, false, 0},
      {0x1802, {0x02, 0x49}, true, -2.4}, {0x1802, {0x00, 0x00}, true, -1500}, {0x1802, {0x0F, 0x42}, false, 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.did);
    // A fresh decoder for each row keeps an accepted value from making a later rejected row look
    // valid.
    PorscheTaycanDecoder d;
    // The reply is exactly as long as its data plus the three leading bytes, so a short row tests
    // the length check and not padding.
    Bytes r = reply(c.did, 3 + c.data.size());
    for (std::size_t i = 0; i < c.data.size(); ++i) r.bytes[3 + i] = c.data[i];
    EXPECT_EQ(d.ApplyDID(c.did, r, replyTime()), c.ok);
    const BatterySnapshot s = d.Snapshot();
    const NumberValue& v = c.did == 0x028C ? s.SOC : c.did == 0x1801 ? s.PackVoltage : s.PackCurrent;
    EXPECT_EQ(v.Valid, c.ok);
    if (c.ok) {
      EXPECT_NEAR(v.Value, c.value, 1e-9);
      EXPECT_EQ(v.Source, "Porsche Taycan BMS UDS 0x" + std::string(c.did == 0x028C ? "028C" : c.did == 0x1801 ? "1801" : "1802"));
      EXPECT_EQ(s.Platform, "Porsche Taycan / J1 — BMS UDS");
    } else {
      // The waiting text stays until a reply is accepted; a refused one doesn't name the platform.
      EXPECT_EQ(s.Platform, "J1 / BMS UDS — oczekiwanie");
    }
  }
}

// Sensor numbers follow from the identifier: 0x180C is 1, 0x1810 is 5, 0x181D is 7, 0x1821 holds 8
// to 10 and 0x1841 starts at 8 + 32 * 3 = 104. Replies arrive out of order here, yet the list
// comes out sorted.
TEST(PorscheTaycanDecoder, SensorsAreNumberedByIdentifier) {
  PorscheTaycanDecoder d;
  // The same raw byte, 100, means 10 °C here but 50 °C from 0x180C in the next call, so the
  // conversion depends on the identifier.
  ASSERT_TRUE(d.ApplyDID(0x1810, reply(0x1810, 4).at(3, {0x64}), replyTime()));
  ASSERT_TRUE(d.ApplyDID(0x180C, reply(0x180C, 4).at(3, {0x64}), replyTime()));
  ASSERT_TRUE(d.ApplyDID(0x181D, reply(0x181D, 4).at(3, {70}), replyTime()));
  ASSERT_TRUE(d.ApplyDID(0x1841, reply(0x1841, 6).at(3, {60, 61, 62}), replyTime()));
  ASSERT_TRUE(d.ApplyDID(0x1821, reply(0x1821, 6).at(3, {70, 71, 72}), replyTime(1)));
  // One implausible sensor doesn't discard the reply: sensors 8 and 10 take the new values and 9
  // keeps its old one.
  ASSERT_TRUE(d.ApplyDID(0x1821, reply(0x1821, 6).at(3, {73, 0xFF, 74}), replyTime(2)));  // 205 °C dropped
  // Two data bytes can't fill a group of three sensors, so the whole reply is refused and sensors
  // 11 to 13 stay absent.
  EXPECT_FALSE(d.ApplyDID(0x1822, reply(0x1822, 5).at(3, {70, 71}), replyTime(3)));
  EXPECT_FALSE(d.ApplyDID(0x180D, reply(0x180D, 4).at(3, {201}), replyTime(3)));  // 151 °C
  const BatterySnapshot s = d.Snapshot();
  std::vector<std::pair<int, double>> got;
  for (const auto& t : s.Temperatures) got.emplace_back(t.Index, t.Value);
  const std::vector<std::pair<int, double>> expected = {{1, 50}, {5, 10}, {7, 20}, {8, 23}, {9, 21},
                                                        {10, 24}, {104, 10}, {105, 11}, {106, 12}};
  EXPECT_EQ(got, expected);
  // Position 3 in the list is sensor 8, since only the sensors received so far have an entry.
  EXPECT_EQ(s.Temperatures[3].UpdatedAt, replyTime(2));
  EXPECT_EQ(s.Temperatures[4].UpdatedAt, replyTime(1));  // sensor 9 kept from the first read
  // Without reported extremes the list gives them.
  EXPECT_DOUBLE_EQ(s.MinTemperature.Value, 10);
  EXPECT_DOUBLE_EQ(s.MaxTemperature.Value, 50);
  EXPECT_EQ(s.MaxTemperature.Source, "Porsche Taycan calculated");
}

TEST(PorscheTaycanDecoder, ModuleCells) {
  PorscheTaycanDecoder d;
  Bytes r = reply(0x1850, 41);
  const uint32_t words[6] = {37000, 37100, 36900, 60000, 37050, 36900};
  // Cells sit seven bytes apart from byte 4, so the sixth takes bytes 39 and 40, the last two of
  // the 41.
  for (int pos = 0; pos < 6; ++pos) r.be16(4 + 7 * pos, words[pos]);
  ASSERT_TRUE(d.ApplyDID(0x1850, r, replyTime()));
  Bytes last = reply(0x1870, 30);
  // The fourth cell ends at byte 26, and a fifth would start at byte 32, beyond this reply.
  for (int pos = 0; pos < 4; ++pos) last.be16(4 + 7 * pos, 38000 + pos);
  ASSERT_TRUE(d.ApplyDID(0x1870, last, replyTime(1)));
  const BatterySnapshot s = d.Snapshot();
  std::vector<int> indexes;
  for (const auto& c : s.CellVoltages) indexes.push_back(c.Index);
  // Dropping cell 4 doesn't renumber cells 5 and 6. Module 0x1870 is the 33rd and starts at 32 * 6
  // + 1 = 193.
  EXPECT_EQ(indexes, (std::vector<int>{1, 2, 3, 5, 6, 193, 194, 195, 196}));  // 6.0 V dropped; 30 bytes hold four cells
  EXPECT_NEAR(manufacturer(s, "Cell voltage minimum"), 3.69, 1e-9);
  EXPECT_DOUBLE_EQ(manufacturer(s, "Cell voltage minimum index"), 3);  // first of the equal lowest
  EXPECT_NEAR(manufacturer(s, "Cell voltage maximum"), 3.8003, 1e-9);
  EXPECT_DOUBLE_EQ(manufacturer(s, "Cell voltage maximum index"), 196);
  // The delta is in millivolts: 3.8003 V - 3.69 V = 0.1103 V, or 110.3 mV.
  EXPECT_NEAR(manufacturer(s, "Cell voltage delta"), 110.3, 1e-6);
  EXPECT_EQ(s.ManufacturerValues.at("Cell voltage delta").Source, "Porsche Taycan calculated");
  EXPECT_FALSE(d.ApplyDID(0x1851, reply(0x1851, 41), replyTime(2)));  // all 0 V
}

// A reported extreme replaces the one calculated from the sensor list even when the two disagree.
// Here the maximum reads 31 °C while the sensors say 35 and 36, and the newer sensor reply doesn't
// override it.
TEST(PorscheTaycanDecoder, ReportedExtremesWinOverTheList) {
  PorscheTaycanDecoder d;
  ASSERT_TRUE(d.ApplyDID(0x180C, reply(0x180C, 4).at(3, {85}), replyTime()));  // 35 °C
  ASSERT_TRUE(d.ApplyDID(0x1E0E, reply(0x1E0E, 5).at(3, {131, 9}), replyTime(1)));  // 31 °C at sensor 9
  ASSERT_TRUE(d.ApplyDID(0x180D, reply(0x180D, 4).at(3, {86}), replyTime(2)));
  BatterySnapshot s = d.Snapshot();
  EXPECT_DOUBLE_EQ(s.MaxTemperature.Value, 31);
  EXPECT_EQ(s.MaxTemperature.Source, "Porsche Taycan BMS UDS 0x1E0E");
  EXPECT_EQ(s.MaxTemperature.UpdatedAt, replyTime(1));
  // No minimum has been reported yet, so this one still comes from the list.
  EXPECT_DOUBLE_EQ(s.MinTemperature.Value, 35);
  EXPECT_DOUBLE_EQ(manufacturer(s, "Battery temperature maximum index"), 9);
  // The whole window of the reported values, -100 to 155 °C, is taken.
  ASSERT_TRUE(d.ApplyDID(0x1E0F, reply(0x1E0F, 5).at(3, {0xFF, 2}), replyTime(3)));
  EXPECT_DOUBLE_EQ(d.Snapshot().MinTemperature.Value, 155);
  ASSERT_TRUE(d.ApplyDID(0x1E0F, reply(0x1E0F, 4).at(3, {0x00}), replyTime(4)));
  s = d.Snapshot();
  EXPECT_DOUBLE_EQ(s.MinTemperature.Value, -100);
  // The value and its index are stored separately, so the 2 left by the previous reply stands
  // beside the new -100 °C.
  EXPECT_DOUBLE_EQ(manufacturer(s, "Battery temperature minimum index"), 2);  // a 4-byte reply carries no index
  ASSERT_TRUE(d.ApplyDID(0x1E10, reply(0x1E10, 4).at(3, {125}), replyTime(5)));
  EXPECT_DOUBLE_EQ(manufacturer(d.Snapshot(), "Battery temperature average"), 25);
}

TEST(PorscheTaycanDecoder, ReportedExtremesWithoutSensors) {
  PorscheTaycanDecoder d;
  ASSERT_TRUE(d.ApplyDID(0x1E0F, reply(0x1E0F, 5).at(3, {120, 4}), replyTime()));
  const BatterySnapshot s = d.Snapshot();
  EXPECT_DOUBLE_EQ(s.MinTemperature.Value, 20);
  EXPECT_FALSE(s.MaxTemperature.Valid);
}

// A limit arrives in amps and needs the pack voltage to become kilowatts: 250 A * 800 V / 1000 =
// 200 kW. Before a voltage is known only the current is stored.
TEST(PorscheTaycanDecoder, CurrentLimitsBecomePowerOnceTheVoltageIsKnown) {
  PorscheTaycanDecoder d;
  ASSERT_TRUE(d.ApplyDID(0x1E1B, reply(0x1E1B, 5).be16(3, 250), replyTime()));
  BatterySnapshot s = d.Snapshot();
  EXPECT_DOUBLE_EQ(manufacturer(s, "Dynamic charge current limit"), 250);
  EXPECT_EQ(s.ManufacturerValues.at("Dynamic charge current limit").Unit, "A");
  EXPECT_FALSE(s.ChargeLimit.Valid);
  ASSERT_TRUE(d.ApplyDID(0x1801, reply(0x1801, 5).be16(3, 8000), replyTime(1)));
  // The limit is sent again after the voltage, so this test doesn't settle whether the earlier one
  // alone would have been converted.
  ASSERT_TRUE(d.ApplyDID(0x1E1B, reply(0x1E1B, 5).be16(3, 250), replyTime(2)));
  ASSERT_TRUE(d.ApplyDID(0x1E1C, reply(0x1E1C, 5).be16(3, 500), replyTime(2)));
  ASSERT_TRUE(d.ApplyDID(0x1E1D, reply(0x1E1D, 5).be16(3, 100), replyTime(2)));
  ASSERT_TRUE(d.ApplyDID(0x1E1E, reply(0x1E1E, 5).be16(3, 200), replyTime(2)));
  EXPECT_FALSE(d.ApplyDID(0x1E1E, reply(0x1E1E, 4), replyTime(3)));
  s = d.Snapshot();
  // The predicted limits stay in amps and leave this alone; 100 A from 0x1E1D would have made it
  // 80 kW.
  EXPECT_DOUBLE_EQ(s.ChargeLimit.Value, 200);
  EXPECT_EQ(s.ChargeLimit.Source, "Porsche Taycan BMS UDS 0x1E1B calculated");
  EXPECT_DOUBLE_EQ(s.DischargeLimit.Value, 400);
  EXPECT_DOUBLE_EQ(manufacturer(s, "Predicted charge current limit"), 100);
  EXPECT_DOUBLE_EQ(manufacturer(s, "Predicted discharge current limit"), 200);
}

// Extremes count 0.1 mV and the sum counts 0.1 V: 41000 is 4.1 V and 7234 is 723.4 V.
TEST(PorscheTaycanDecoder, ReportedCellExtremesAndSum) {
  PorscheTaycanDecoder d;
  ASSERT_TRUE(d.ApplyDID(0x1E33, reply(0x1E33, 6).be16(3, 41000).at(5, {17}), replyTime()));
  ASSERT_TRUE(d.ApplyDID(0x1E34, reply(0x1E34, 5).be16(3, 36500), replyTime()));
  // 5.6 V is refused together with its index, so both 4.1 V and cell 17 survive.
  EXPECT_FALSE(d.ApplyDID(0x1E33, reply(0x1E33, 6).be16(3, 56000).at(5, {18}), replyTime(1)));
  ASSERT_TRUE(d.ApplyDID(0x1E3B, reply(0x1E3B, 5).be16(3, 7234), replyTime()));
  const BatterySnapshot s = d.Snapshot();
  EXPECT_NEAR(manufacturer(s, "BMS cell voltage maximum"), 4.1, 1e-9);
  EXPECT_DOUBLE_EQ(manufacturer(s, "BMS cell voltage maximum index"), 17);
  EXPECT_NEAR(manufacturer(s, "BMS cell voltage minimum"), 3.65, 1e-9);
  // The five-byte reply for the minimum had no index byte, and the decoder adds no entry rather
  // than a zero.
  EXPECT_EQ(s.ManufacturerValues.count("BMS cell voltage minimum index"), 0u);
  EXPECT_NEAR(manufacturer(s, "Cell voltage sum"), 723.4, 1e-9);
}

// In order: a negative reply, a reply without data, one that echoes another identifier, an unknown
// identifier, and 0x1811, which lies just past the single sensors that end at 0x1810.
TEST(PorscheTaycanDecoder, RejectedShapesChangeNothing) {
  PorscheTaycanDecoder d;
  const BatterySnapshot before = d.Snapshot();
  EXPECT_FALSE(d.ApplyDID(0x028C, Bytes(4, {0x7F, 0x22, 0x31, 0}), replyTime()));
  EXPECT_FALSE(d.ApplyDID(0x028C, reply(0x028C, 3), replyTime()));
  EXPECT_FALSE(d.ApplyDID(0x028C, reply(0x1801, 5).at(3, {50}), replyTime()));
  EXPECT_FALSE(d.ApplyDID(0x1234, reply(0x1234, 5).at(3, {50}), replyTime()));
  EXPECT_FALSE(d.ApplyDID(0x1811, reply(0x1811, 5).at(3, {50}), replyTime()));
  const BatterySnapshot after = d.Snapshot();
  // Equal times show that neither the refused replies nor taking a snapshot moved CreatedAt.
  EXPECT_EQ(after.CreatedAt, before.CreatedAt);
  EXPECT_TRUE(after.ManufacturerValues.empty() && after.Temperatures.empty());
  EXPECT_FALSE(after.SOC.Valid);
}

}  // namespace
}  // namespace twk::multibrand
