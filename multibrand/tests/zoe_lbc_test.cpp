/*
 * Feeds hand-built controller replies to the Renault Zoe decoder and checks the snapshot that
 * results. Phase 1 replies (61, group) pack many fields at fixed offsets, so their length decides
 * which fields exist; Phase 2 replies (62, identifier) carry a single value each. The small
 * builders at the top make replies with a correct header, and the tests then write raw numbers at
 * the offsets under test. The first accepted reply also switches the platform and data source
 * texts and turns `PassiveOnly` off, which is how the tests tell a stored reply from a refused
 * one.
 */
#include <fmt/format.h>
#include <gtest/gtest.h>

#include <functional>

#include "multibrand/renault_zoe.h"
#include "multibrand/tests/reply_bytes.h"

namespace twk::multibrand {
namespace {

using testing::Bytes;
using testing::replyTime;

// Every call makes a new decoder with the default profile. Tests assign it again to `d` between
// steps so that values from an earlier reply can't satisfy a later check.
std::shared_ptr<RenaultZoeDecoder> lbcDecoder() { return NewRenaultZoeDecoder(defaultRenaultZoeProfile()).value; }

using testing::group;
// `length` counts the three header bytes too: 5 leaves room for a two-byte value at offset 3, and
// 7 for a four-byte one.
Bytes did(uint16_t id, std::size_t length) { return Bytes(length, {0x62, uint8_t(id >> 8), uint8_t(id)}); }

// Group 0x01 with every field: -25 A, limits 22 / 33 / 44 kW, SOC 55.5 %, isolation 1.5 MΩ.
Bytes group01(std::size_t length) {
  // A field is written only when it fits completely, for example the four bytes at 36 need a
  // length of 40. The first three are written without a check, so `length` must be at least 26.
  Bytes r = group(0x01, length);
  // Current is (raw - 50000) / 10, so 49750 is -25 A. The power limits are in hundredths of a kW;
  // SOC and isolation further down are in ten-thousandths.
  r.be16(2, 49750).be16(22, 2200).be16(24, 3300);
  if (length >= 40) r.be32(36, 555000);
  if (length >= 44) r.be16(42, 4400);
  if (length >= 47) r.be16(45, 15000);
  return r;
}

TEST(ZoePhase1, Group01ShortAndWhole) {
  auto d = lbcDecoder();
  ASSERT_TRUE(d->ApplyZoePhase1Payload(0x01, group01(30), replyTime()));
  BatterySnapshot s = d->Snapshot();
  EXPECT_NEAR(s.PackCurrent.Value, -25, 1e-9);
  EXPECT_EQ(s.PackCurrent.Unit, "A");
  EXPECT_EQ(s.PackCurrent.Source, "CanZE LBC Phase1 / 0x2101");
  EXPECT_NEAR(s.ChargeLimit.Value, 22, 1e-9);
  EXPECT_NEAR(s.DischargeLimit.Value, 33, 1e-9);
  // SOC ends at byte 40 and isolation at byte 47, beyond this 30-byte reply. A missing field has
  // to stay invalid instead of reading as 0.
  EXPECT_FALSE(s.SOC.Valid);
  EXPECT_FALSE(s.IsolationMOhm.Valid);
  EXPECT_FALSE(s.RegenLimit.Valid);
  EXPECT_EQ(s.Platform, "Renault Zoe Phase 1 — ZE20/ZE40");
  EXPECT_EQ(s.DataSource, "Renault LBC via J2534 / ISO-TP");
  EXPECT_FALSE(s.PassiveOnly);
  EXPECT_EQ(s.CreatedAt, replyTime());

  d = lbcDecoder();
  ASSERT_TRUE(d->ApplyZoePhase1Payload(0x01, group01(47), replyTime()));
  s = d->Snapshot();
  EXPECT_NEAR(s.SOC.Value, 55.5, 1e-9);
  // The long reply holds 22 kW at offset 22 and 44 kW at offset 42. The later field wins when it
  // is present; the short reply above falls back on the first.
  EXPECT_NEAR(s.ChargeLimit.Value, 44, 1e-9);
  EXPECT_NEAR(s.IsolationMOhm.Value, 1.5, 1e-9);
  EXPECT_EQ(s.IsolationMOhm.Unit, "MΩ");

  d = lbcDecoder();
  // Four bytes are just enough for the current. Raw 50000 is the zero point, and the result must
  // not be negative zero.
  ASSERT_TRUE(d->ApplyZoePhase1Payload(0x01, group(0x01, 4).be16(2, 50000), replyTime()));
  EXPECT_EQ(d->Snapshot().PackCurrent.Value, 0);
  EXPECT_FALSE(std::signbit(d->Snapshot().PackCurrent.Value));
}

TEST(ZoePhase1, Groups03And04And41) {
  auto d = lbcDecoder();
  Bytes g3 = group(0x03, 26);
  // Cell voltages are in hundredths of a volt here, unlike group 0x41, which uses millivolts. In
  // byte 23 the value 8 has to come out as state 2, so the two lowest bits are not part of it. SOC
  // is in hundredths: 8000 is 80 %.
  g3.be16(12, 412).be16(14, 398).u8(23, 0b0000'1000).be16(24, 8000);
  ASSERT_TRUE(d->ApplyZoePhase1Payload(0x03, g3, replyTime()));
  BatterySnapshot s = d->Snapshot();
  EXPECT_NEAR(s.ManufacturerValues.at("Maximum cell voltage").Value, 4.12, 1e-9);
  EXPECT_NEAR(s.ManufacturerValues.at("Minimum cell voltage").Value, 3.98, 1e-9);
  EXPECT_EQ(s.ContactorState.Value, 2);
  EXPECT_EQ(s.ContactorState.Source, "CanZE LBC Phase1 / 0x2103");
  EXPECT_NEAR(s.SOC.Value, 80, 1e-9);

  // Sensors, each with its thermistor's reading: raw 0 (-40 °C), raw 190 (150 °C,
  // skipped), raw 75 (35 °C), then 60 (20 °C) for the rest.
  Bytes g4 = group(0x04, 77);
  // Slot k starts at 2 + 3k: two bytes of thermistor reading, then one byte of temperature plus
  // 40. The last slot, k = 23, ends at byte 73, right before the pack's own extremes at 74 and 76.
  for (int k = 0; k < 24; ++k) g4.be16(2 + 3 * k, 2200).u8(4 + 3 * k, k == 0 ? 0 : k == 1 ? 190 : k == 2 ? 75 : 60);
  g4.u8(74, 35).u8(76, 70);
  ASSERT_TRUE(d->ApplyZoePhase1Payload(0x04, g4, replyTime(1)));
  s = d->Snapshot();
  ASSERT_EQ(s.Temperatures.size(), 23u);
  EXPECT_EQ(s.Temperatures[0].Index, 1);
  EXPECT_DOUBLE_EQ(s.Temperatures[0].Value, -40);
  // The skipped second sensor leaves a gap in the numbering. `Index` stays the slot number, so the
  // element at position 1 is sensor 3.
  EXPECT_EQ(s.Temperatures[1].Index, 3);
  EXPECT_DOUBLE_EQ(s.MinTemperature.Value, -5);  // from the reply, not the sensor list
  EXPECT_DOUBLE_EQ(s.MaxTemperature.Value, 30);

  // A short group 0x04: sensors only, extremes calculated from them.
  d = lbcDecoder();
  // Eight bytes hold two slots, 25 °C and 5 °C, and end before the extremes at 74 and 76. The
  // minimum must then be worked out from the sensors, and its source says so.
  ASSERT_TRUE(d->ApplyZoePhase1Payload(0x04, group(0x04, 8).be16(2, 2200).u8(4, 65).be16(5, 2400).u8(7, 45), replyTime()));
  s = d->Snapshot();
  ASSERT_EQ(s.Temperatures.size(), 2u);
  EXPECT_DOUBLE_EQ(s.MinTemperature.Value, 5);
  EXPECT_EQ(s.MinTemperature.Source, "calculated: minimum of verified temperature sensors");

  Bytes g41 = group(0x41, 194);
  // Cell c sits at offset 2c in millivolts, so 96 cells end at byte 193 and fill the 194 bytes.
  // Cell 5 gets FFFF, which would be 65.535 V and has to be dropped.
  for (int c = 1; c <= 96; ++c) g41.be16(2 * c, c == 5 ? 0xFFFF : 3600 + c);
  d = lbcDecoder();
  ASSERT_TRUE(d->ApplyZoePhase1Payload(0x41, g41, replyTime()));
  s = d->Snapshot();
  ASSERT_EQ(s.CellVoltages.size(), 95u);
  EXPECT_EQ(s.CellVoltages.front().Index, 1);
  EXPECT_NEAR(s.CellVoltages.front().Value, 3.601, 1e-9);
  // With cell 5 dropped, position 4 holds cell 6: later cells keep their numbers.
  EXPECT_EQ(s.CellVoltages[4].Index, 6);
  EXPECT_EQ(s.CellVoltages.back().Index, 96);
  EXPECT_EQ(s.CellVoltages.back().Unit, "V");
}

// Group 0x04 of a ZE20/ZE40 pack: 12 sensors, the other 12 slots empty. An
// empty slot never becomes a temperature, whether it holds the controller's
// FF FF FF or nothing at all, and neither do extremes no sensor measured.
TEST(ZoePhase1, Group04SlotsWithoutASensor) {
  // Sensors 1..12 read 22..28 °C (raw + 40), with their thermistors' readings.
  auto pack = [](uint32_t emptySlot, uint32_t lowest, uint32_t highest) {
    Bytes g4 = group(0x04, 77);
    for (int k = 0; k < 24; ++k) {
      if (k < 12) {
        // The temperature bytes run from 62 to 68 in mixed order, so the lowest and highest aren't
        // simply the first and last sensor. Sensor 1 has 22 °C and sensor 3 has 28 °C.
        g4.be16(2 + 3 * k, 2100 + k).u8(4 + 3 * k, 62 + (k * 3) % 7);
      } else {
        // Three bytes at once, so an empty slot's pattern covers the thermistor reading as well as
        // the temperature.
        g4.be24(2 + 3 * k, emptySlot);
      }
    }
    return g4.u8(74, lowest).u8(75, 65).u8(76, highest);
  };
  // Each reply leads to the same 22 °C and 28 °C, whether the extremes come from the reply or from
  // the sensors. `minSource` is what tells the two ways apart.
  const struct {
    const char* what;
    Bytes reply;
    const char* minSource;
  } cases[] = {
      {"the controller's empty slots", pack(0xFFFFFF, 62, 68), "CanZE LBC Phase1 / 0x2104"},
      {"slots left zero", pack(0x000000, 62, 68), "CanZE LBC Phase1 / 0x2104"},
      {"a reading of 0 mV with a temperature", pack(0x000041, 62, 68), "CanZE LBC Phase1 / 0x2104"},
      // Extremes that none of the sensors measured: raw 0 (-40 °C) and FF (215 °C).
      {"extremes no sensor measured", pack(0xFFFFFF, 0, 0xFF), "calculated: minimum of verified temperature sensors"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    auto d = lbcDecoder();
    ASSERT_TRUE(d->ApplyZoePhase1Payload(0x04, c.reply, replyTime()));
    const BatterySnapshot s = d->Snapshot();
    // Twelve entries with the last index 12 show that no empty slot got in and that no real sensor
    // was lost.
    ASSERT_EQ(s.Temperatures.size(), 12u);
    EXPECT_EQ(s.Temperatures.back().Index, 12);
    for (const auto& e : s.Temperatures) EXPECT_TRUE(e.Value >= 22 && e.Value <= 28) << e.Index << ": " << e.Value;
    EXPECT_DOUBLE_EQ(s.MinTemperature.Value, 22);
    EXPECT_DOUBLE_EQ(s.MaxTemperature.Value, 28);
    EXPECT_EQ(s.MinTemperature.Source, c.minSource);
  }

  // A controller with no sensor at all stores nothing.
  Bytes none = group(0x04, 77);
  for (int k = 0; k < 24; ++k) none.be24(2 + 3 * k, 0xFFFFFF);
  auto d = lbcDecoder();
  // Both fillings of an empty reply are tried. With zeros the extremes would read as -40 °C, a
  // value the scale allows, so they can be rejected only because no sensor backs them. Nothing is
  // left to store, and the call returns false.
  EXPECT_FALSE(d->ApplyZoePhase1Payload(0x04, none.be24(74, 0xFFFFFF), replyTime()));
  EXPECT_FALSE(d->ApplyZoePhase1Payload(0x04, group(0x04, 77), replyTime()));
  const BatterySnapshot s = d->Snapshot();
  EXPECT_TRUE(s.Temperatures.empty());
  EXPECT_FALSE(s.MinTemperature.Valid);
  EXPECT_FALSE(s.MaxTemperature.Valid);
}

// The short rows stop just before the first field is complete: group 0x03 needs 14 bytes for its
// first voltage, and a group 0x04 slot ends at byte 5. The group 0x41 reply of 4 bytes is long
// enough, but its only cell reads 0 V. The others have a group that isn't decoded, a header that
// doesn't match the request, or no positive header.
TEST(ZoePhase1, ShortAndForeignReplies) {
  struct Case {
    const char* what;
    uint8_t group;
    Bytes reply;
  };
  const Case cases[] = {
      {"group 01 of 3 bytes", 0x01, group(0x01, 3)},
      {"group 03 of 12 bytes", 0x03, group(0x03, 12)},
      {"group 04 of 4 bytes", 0x04, group(0x04, 4)},
      {"group 41 of 3 bytes", 0x41, group(0x41, 3)},
      {"group 41 with only implausible cells", 0x41, group(0x41, 4)},
      {"other group", 0x02, group(0x02, 60)},
      {"group byte differs", 0x01, group(0x03, 60)},
      {"negative reply", 0x01, Bytes(3, {0x7F, 0x21, 0x12})},
      {"one byte", 0x01, Bytes(1, {0x61})},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    auto d = lbcDecoder();
    // Taken before the call, so the test compares with this decoder's own start instead of
    // repeating texts and times.
    const BatterySnapshot before = d->Snapshot();
    EXPECT_FALSE(d->ApplyZoePhase1Payload(c.group, c.reply, replyTime()));
    const BatterySnapshot after = d->Snapshot();
    EXPECT_EQ(after.Platform, before.Platform);
    EXPECT_TRUE(after.PassiveOnly);
    EXPECT_EQ(after.CreatedAt, before.CreatedAt);
  }
}

TEST(ZoePhase2, EveryIdentifierValidAndShort) {
  struct Case {
    uint16_t did;
    uint32_t raw;
    // The fields are different members, map entries or list elements, so each row brings a
    // function that fetches its own. It returns a copy.
    std::function<NumberValue(const BatterySnapshot&)> field;
    double value;
    const char* unit;
  };
  auto manufacturer = [](const char* name) {
    // `at` throws when the name is missing, so a value that was never stored fails the test
    // instead of being read as an empty default.
    return [name](const BatterySnapshot& s) { return s.ManufacturerValues.at(name); };
  };
  auto cell = [](std::size_t i) {
    return [i](const BatterySnapshot& s) {
      const IndexedNumber& c = s.CellVoltages.at(i);
      // Copies a cell into the plain number type, without its index, so that cells go through the
      // same checks as the other values.
      return NumberValue{c.Value, c.Valid, c.Unit, c.Source, c.UpdatedAt};
    };
  };
  // Temperatures are (raw - 10240) / 16, so 10880 is 40 °C. Current is (raw - 1920000) / 40, so
  // 1920400 is 10 A. Voltage is in tenths and the power limits in hundredths.
  const Case cases[] = {
      {0x9001, 35000, [](const BatterySnapshot& s) { return s.SOC; }, 50, "%"},
      {0x9002, 6000, manufacturer("USOC"), 60, "%"},
      {0x9003, 9500, [](const BatterySnapshot& s) { return s.SOH; }, 95, "%"},
      {0x9005, 3800, [](const BatterySnapshot& s) { return s.PackVoltage; }, 380, "V"},
      {0x900D, 1920400, [](const BatterySnapshot& s) { return s.PackCurrent; }, 10, "A"},
      {0x900D, 1920000, [](const BatterySnapshot& s) { return s.PackCurrent; }, 0, "A"},
      {0x900E, 3000, [](const BatterySnapshot& s) { return s.RegenLimit; }, 30, "kW"},
      {0x900F, 9000, [](const BatterySnapshot& s) { return s.DischargeLimit; }, 90, "kW"},
      {0x9012, 10880, manufacturer("Average temperature"), 40, "°C"},
      {0x9013, 10560, [](const BatterySnapshot& s) { return s.MinTemperature; }, 20, "°C"},
      {0x9014, 11200, [](const BatterySnapshot& s) { return s.MaxTemperature; }, 60, "°C"},
      {0x9018, 2200, [](const BatterySnapshot& s) { return s.ChargeLimit; }, 22, "kW"},
      {0x9021, 3900, cell(0), 3900 * 0.000976563, "V"},
      {0x9041, 3900, cell(0), 3900 * 0.000976563, "V"},
      {0x9102, 3900, cell(0), 3900 * 0.000976563, "V"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(::testing::Message() << std::hex << c.did << " " << std::dec << c.raw);
    auto d = lbcDecoder();
    // 0x900D alone carries four data bytes; the other identifiers in the table carry two.
    const bool wide = c.did == 0x900D;
    Bytes r = did(c.did, wide ? 7 : 5);
    if (wide) {
      r.be32(3, c.raw);
    } else {
      r.be16(3, c.raw);
    }
    ASSERT_TRUE(d->ApplyZoePhase2Payload(c.did, r, replyTime()));
    const BatterySnapshot s = d->Snapshot();
    const NumberValue v = c.field(s);
    EXPECT_NEAR(v.Value, c.value, 1e-9);
    EXPECT_EQ(v.Unit, c.unit);
    EXPECT_EQ(v.Source, fmt::format("CanZE LBC Phase2 / DID 0x{:04X}", c.did));
    EXPECT_EQ(s.Platform, "Renault Zoe Phase 2 — ZE50");
    EXPECT_EQ(s.DataSource, "Renault LBC via J2534 / ISO-TP / UDS");
    EXPECT_FALSE(s.PassiveOnly);

    // One data byte short: nothing stored, not even the platform text.
    auto fresh = lbcDecoder();
    Bytes shortReply = did(c.did, wide ? 6 : 4);
    EXPECT_FALSE(fresh->ApplyZoePhase2Payload(c.did, shortReply, replyTime()));
    // The text is still the starting one, which shows that the length is checked before anything
    // is written.
    EXPECT_EQ(fresh->Snapshot().Platform, "Renault Zoe — profil odkrywczy");
  }
}

TEST(ZoePhase2, CellNumbersAndRefusedReplies) {
  auto d = lbcDecoder();
  for (uint16_t id : {0x9021, 0x903F, 0x9041, 0x9061, 0x9102}) {
    ASSERT_TRUE(d->ApplyZoePhase2Payload(id, did(id, 5).be16(3, 3900), replyTime()));
  }
  std::vector<int32_t> cells;
  for (const IndexedNumber& c : d->Snapshot().CellVoltages) cells.push_back(c.Index);
  // The numbers fit the distance from 0x9020 less one for each multiple of 0x20 passed on the way.
  // 0x9041 gives 33 - 1 = 32, 0x9061 gives 65 - 2 = 63 and 0x9102 gives 226 - 7 = 219. A plain
  // subtraction would number the cells wrongly from 0x9041 on.
  EXPECT_EQ(cells, (std::vector<int32_t>{1, 31, 32, 63, 219}));

  struct Case {
    const char* what;
    uint16_t did;
    Bytes reply;
  };
  // 0x9040 is a gap between cells, 0x9103 follows the last cell and 0x9004 isn't decoded, though
  // their data would pass as a cell voltage. The other rows use known identifiers with an
  // impossible value, a different header or too few bytes.
  const Case refused[] = {
      {"0x9040", 0x9040, did(0x9040, 5).be16(3, 3900)},
      {"0x9103", 0x9103, did(0x9103, 5).be16(3, 3900)},
      {"0x9004", 0x9004, did(0x9004, 5).be16(3, 3900)},
      {"SOC below 0", 0x9001, did(0x9001, 5).be16(3, 5000)},
      {"average temperature 150", 0x9012, did(0x9012, 5).be16(3, 12640)},
      // Extremes that no sensor can have measured: raw 0 and FFFF.
      {"minimum temperature -640", 0x9013, did(0x9013, 5).be16(3, 0)},
      {"maximum temperature 3455.9", 0x9014, did(0x9014, 5).be16(3, 0xFFFF)},
      {"cell of 0.5 V", 0x9022, did(0x9022, 5).be16(3, 512)},
      {"identifier differs", 0x9001, did(0x9002, 5).be16(3, 35000)},
      {"single data byte", 0x9001, did(0x9001, 4)},
      {"two bytes", 0x9001, Bytes(2, {0x62, 0x90})},
  };
  for (const Case& c : refused) {
    SCOPED_TRACE(c.what);
    auto fresh = lbcDecoder();
    EXPECT_FALSE(fresh->ApplyZoePhase2Payload(c.did, c.reply, replyTime()));
    const BatterySnapshot s = fresh->Snapshot();
    // Every row checks all these fields, so a reply stored under the wrong heading would be
    // noticed too.
    EXPECT_FALSE(s.SOC.Valid);
    EXPECT_TRUE(s.CellVoltages.empty());
    EXPECT_FALSE(s.MinTemperature.Valid);
    EXPECT_FALSE(s.MaxTemperature.Valid);
    EXPECT_TRUE(s.PassiveOnly);
  }
}

TEST(ZoePhase2, PackPowerFromBothReplies) {
  auto d = lbcDecoder();
  ASSERT_TRUE(d->ApplyZoePhase2Payload(0x9005, did(0x9005, 5).be16(3, 4000), replyTime()));
  // 1000 below the zero point is -25 A, and with 400 V that makes -10 kW.
  ASSERT_TRUE(d->ApplyZoePhase2Payload(0x900D, did(0x900D, 7).be32(3, 1920000 - 1000), replyTime(1)));
  const BatterySnapshot s = d->Snapshot();
  EXPECT_NEAR(s.PackPower.Value, -10, 1e-9);
  // The source is a fixed text here, unlike the Volkswagen decoder, which names the reply. The
  // time is still that of the later reply.
  EXPECT_EQ(s.PackPower.Source, "calculated: voltage × current");
  EXPECT_EQ(s.PackPower.UpdatedAt, replyTime(1));
}

}  // namespace
}  // namespace twk::multibrand
