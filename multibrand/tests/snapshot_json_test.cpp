/*
 * Writes snapshots and frames as JSON and checks which keys appear, in which order and in what
 * form. Key checks parse the text back into an ordered document, while indentation, escapes and
 * negative zero are checked on the raw text, because parsing would hide them. One test first runs
 * a Nissan Leaf reply through its decoder, to show that a negative zero is already removed before
 * the writer sees it.
 */
#include "multibrand/snapshot_json.h"

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include "common/time_format.h"
#include "multibrand/nissan_leaf.h"
#include "multibrand/tests/reply_bytes.h"

namespace twk::multibrand {
namespace {

using testing::replyTime;

// Needs ordered_json, which keeps the order of the text; plain nlohmann::json sorts its keys and
// would make the order checks meaningless.
std::vector<std::string> keysOf(const nlohmann::ordered_json& j) {
  std::vector<std::string> keys;
  for (auto it = j.begin(); it != j.end(); ++it) keys.push_back(it.key());
  return keys;
}

TEST(SnapshotJSON, EmptyFieldsAreLeftOutButValuesAndTimesAlwaysWritten) {
  BatterySnapshot s;
  s.Brand = "RENAULT";
  const auto j = nlohmann::ordered_json::parse(SnapshotJSON(s));
  // Only the brand is set, so model, platform and the empty lists have no key, whereas measured
  // values stay in the output even when invalid.
  const std::vector<std::string> expected = {
      "created_at", "brand", "vin", "odometer_km", "passive_only", "soc", "soh", "pack_voltage", "pack_current",
      "pack_power", "nominal_energy", "beginning_of_life_energy", "remaining_energy", "charge_limit", "discharge_limit",
      "regen_limit", "isolation_mohm", "min_temperature", "max_temperature", "contactor_state", "hv_status", "hvil",
      "bms_state", "observed_frames", "unique_can_ids"};
  EXPECT_EQ(keysOf(j), expected);
  // An unset time is written as the first instant of year 1 rather than left out.
  EXPECT_EQ(j["created_at"], "0001-01-01T00:00:00Z");
  EXPECT_EQ(keysOf(j["soc"]), (std::vector<std::string>{"value", "valid", "updated_at"}));
  EXPECT_EQ(keysOf(j["contactor_state"]), (std::vector<std::string>{"value", "valid", "updated_at"}));
  EXPECT_EQ(keysOf(j["vin"]), (std::vector<std::string>{"value", "valid", "updated_at"}));
}

TEST(SnapshotJSON, FullSnapshotKeepsFieldOrderAndForms) {
  BatterySnapshot s;
  s.CreatedAt = replyTime();
  s.Brand = "BMW";
  s.Model = "BMW i3";
  s.Platform = "p";
  s.BatteryVariant = "94 Ah";
  s.DataSource = "d";
  s.Methodology = "m";
  s.SOC = NumberValue{55.5, true, "%", "src", replyTime(1)};
  s.ContactorState = IntegerValue{2, true, "c", replyTime(2)};
  s.CellVoltages = {IndexedNumber{1, 3.7, true, "V", "cells", replyTime(3)}};
  s.Temperatures = {IndexedNumber{2, -0.0, true, "°C", "t", replyTime(3)}};
  // Six initialisers but five keys below: the empty string is left out.
  s.DTCs = {DTC{"BMW_SME_Locking", "HV battery locking status reported", "active SME status", "x", "", replyTime(4)}};
  // Inserted as b, B, a but written as B, a, b: keys sort by byte value, which puts capitals
  // first.
  s.ManufacturerValues["b"] = NumberValue{1, true, "#", "", replyTime()};
  s.ManufacturerValues["B"] = NumberValue{2, true, "#", "", replyTime()};
  s.ManufacturerValues["a"] = NumberValue{3, true, "#", "", replyTime()};
  // Too large for 32 bits, so a narrowed counter would show up here.
  s.ObservedFrames = 1234567890123;
  s.UniqueCANIDs = 7;
  const std::string text = SnapshotJSON(s);
  const auto j = nlohmann::ordered_json::parse(text);
  const std::vector<std::string> head = {"created_at", "brand", "model", "platform", "battery_variant", "vin",
                                         "odometer_km", "data_source", "methodology", "passive_only"};
  const std::vector<std::string> keys = keysOf(j);
  EXPECT_EQ(std::vector<std::string>(keys.begin(), keys.begin() + 10), head);
  const std::vector<std::string> tail = {"cell_voltages", "temperatures", "dtcs", "manufacturer_values", "observed_frames",
                                         "unique_can_ids"};
  EXPECT_EQ(std::vector<std::string>(keys.end() - 6, keys.end()), tail);
  EXPECT_EQ(j["created_at"], formatRFC3339Local(replyTime()));
  EXPECT_EQ(keysOf(j["soc"]), (std::vector<std::string>{"value", "valid", "unit", "source", "updated_at"}));
  EXPECT_EQ(keysOf(j["cell_voltages"][0]), (std::vector<std::string>{"index", "value", "valid", "unit", "source", "updated_at"}));
  EXPECT_EQ(keysOf(j["dtcs"][0]), (std::vector<std::string>{"code", "description", "status", "source", "updated_at"}));
  EXPECT_EQ(keysOf(j["manufacturer_values"]), (std::vector<std::string>{"B", "a", "b"}));
  EXPECT_EQ(j["observed_frames"], 1234567890123);
  EXPECT_EQ(j["contactor_state"]["value"], 2);
  // Two-space indentation, negative zero as 0, no trailing line break.
  EXPECT_NE(text.find("\n  \"brand\": \"BMW\""), std::string::npos);
  // This search would also hit a value such as -0.5, so keep negative fractions out of this
  // snapshot.
  EXPECT_EQ(text.find(": -0"), std::string::npos);
  EXPECT_EQ(text.back(), '}');
}

TEST(SnapshotJSON, AngleBracketsAndAmpersandAreEscaped) {
  BatterySnapshot s;
  s.Brand = "A<B>&C";
  // Map keys come from profile names, so they need the same escaping as values.
  s.ManufacturerValues["x<y"] = NumberValue{};
  const std::string text = SnapshotJSON(s);
  EXPECT_NE(text.find(R"("A\u003cB\u003e\u0026C")"), std::string::npos);
  EXPECT_NE(text.find(R"("x\u003cy")"), std::string::npos);
  EXPECT_EQ(text.find('<'), std::string::npos);
  // Escaping changes only the text; a parser gets the original characters back.
  EXPECT_EQ(nlohmann::json::parse(text)["brand"], "A<B>&C");
}

TEST(SnapshotJSON, DecodedNegativeZeroIsStoredAsZero) {
  // (710 - 710) x -0.102 is -0.0 in floating point.
  NissanLeafDecoder d;
  // The other three fields hold 0xFFFF and yield no temperature, which leaves exactly one value to
  // check.
  ASSERT_TRUE(d.ApplyLBC(0x04, testing::Bytes(16, {0x61, 0x04}).be16(2, 710).be16(5, 0xFFFF).be16(8, 0xFFFF).be16(11, 0xFFFF),
                         replyTime()));
  const BatterySnapshot s = d.Snapshot();
  ASSERT_EQ(s.Temperatures.size(), 1u);
  // Tests the sign bit because -0.0 equals 0.0 and an ordinary comparison would pass.
  EXPECT_FALSE(std::signbit(s.Temperatures[0].Value));
  EXPECT_FALSE(std::signbit(s.MinTemperature.Value));
  EXPECT_EQ(SnapshotJSON(s).find(": -0"), std::string::npos);
}

TEST(FrameJSON, ZeroFieldsLeftOutDataInBase64) {
  Frame f{.Time = replyTime(), .ID = 0x7BB, .Data = {1, 2, 3, 4}, .Direction = ""};
  auto j = nlohmann::ordered_json::parse(FrameJSON(f));
  EXPECT_EQ(keysOf(j), (std::vector<std::string>{"time", "can_id", "extended", "data", "direction"}));
  // Three bytes fill the group AQID; the fourth gives BA and two padding signs.
  EXPECT_EQ(j["data"], "AQIDBA==");
  // An empty direction is written as RX, not left out.
  EXPECT_EQ(j["direction"], "RX");
  // Once they are non-zero, both fields appear at their fixed places between the others, not at
  // the end.
  f.Timestamp = 99;
  f.RxStatus = 1;
  j = nlohmann::ordered_json::parse(FrameJSON(f));
  EXPECT_EQ(keysOf(j), (std::vector<std::string>{"time", "j2534_timestamp", "can_id", "extended", "data", "rx_status",
                                                 "direction"}));
}

}  // namespace
}  // namespace twk::multibrand
