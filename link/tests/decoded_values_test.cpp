/*
 * Checks the store of decoded values, the extraction of bit fields from frame data, and the rules
 * that format values and judge alerts and freshness. The store keeps one entry per section and
 * name, and callers reach it by name, by joined key, by slot or through a shared key list; the
 * tests check that these ways agree. The extraction and rule tests are tables or single calls
 * without a store. Times come from at(), so nothing depends on the clock.
 */
#include "link/decoded_values.h"

#include <gtest/gtest.h>

#include "link/tests/test_values.h"

#include <algorithm>
#include <chrono>
#include <cmath>

#include "link/decoded_value_rules.h"
#include "link/signal_extract.h"

namespace twk {
namespace {

using testing::at;

// The key is the pair, not the joined text: "Bateria" with "HV|SOC UI" joins to the same string as
// the first entry and must still be kept apart.
TEST(DecodedValues, LastWriteWinsPerKey) {
  DecodedValues v;
  v.set(DecodedValue{"Bateria HV", "SOC UI", 50, "%", at(1)});
  v.set(DecodedValue{"Bateria HV", "SOC UI", 51, "pct", at(2)});
  v.set(DecodedValue{"Bateria", "HV|SOC UI", 7, "", at(3)});  // another section and name, the same text
  ASSERT_EQ(v.size(), 2u);
  const DecodedValue* soc = v.find("Bateria HV", "SOC UI");
  ASSERT_NE(soc, nullptr);
  EXPECT_EQ(soc->Value, 51);
  EXPECT_EQ(soc->Unit, "pct");
  EXPECT_EQ(soc->Time, at(2));
  // Both entries match this joined text; the one with section "Bateria HV" is expected.
  EXPECT_EQ(v.findKey("Bateria HV|SOC UI"), soc);
}

// A refused write must leave no trace: the old value stays together with its unit, and a key not
// seen before is not created. The differing unit "A" would reveal a half-done write.
TEST(DecodedValues, NumbersThatAreNotFiniteAreRefused) {
  DecodedValues v;
  v.set(DecodedValue{"S", "a", 1, "V", at(1)});
  for (double bad : {std::nan(""), HUGE_VAL, -HUGE_VAL}) {
    v.set(DecodedValue{"S", "a", bad, "A", at(2)});
    v.set(DecodedValue{"S", "b", bad, "A", at(2)});
  }
  ASSERT_EQ(v.size(), 1u);
  EXPECT_EQ(v.find("S", "a")->Value, 1);
  EXPECT_EQ(v.find("S", "a")->Unit, "V");
  EXPECT_EQ(v.find("S", "b"), nullptr);
}

// Interning a name reserves a slot but makes no entry, so size() and find() see nothing until a
// value is set. Code that caches slots relies on clear() keeping them valid.
TEST(DecodedValues, SlotsSurviveClearAndEntriesComeBackOnlyWhenWritten) {
  DecodedValues v;
  const auto slot = v.intern("Bateria HV", "Napięcie pakietu");
  EXPECT_EQ(v.get(slot), nullptr);
  EXPECT_EQ(v.size(), 0u);
  v.set(slot, 400, "V", at(1));
  EXPECT_EQ(v.size(), 1u);
  v.clear();
  EXPECT_EQ(v.size(), 0u);
  EXPECT_EQ(v.find("Bateria HV", "Napięcie pakietu"), nullptr);
  EXPECT_TRUE(v.snapshot().empty());
  v.set(slot, 401, "V", at(2));
  EXPECT_EQ(v.find("Bateria HV", "Napięcie pakietu")->Value, 401);
  EXPECT_EQ(v.intern("Bateria HV", "Napięcie pakietu"), slot);
}

TEST(DecodedValues, KeyListsAreInternedOncePerStore) {
  static const DecodedKeyList list("S", {{"a", "V"}, {"b", "A"}});
  DecodedValues one, two;
  // Shifts the slots in this store, so a list that remembered the slots of the other store would
  // write under the wrong name here.
  two.intern("S", "zzz");  // a different slot layout
  // Index 1 picks the second key of the list, "b", and its unit "A" comes from the list as well.
  one.set(list, 1, 2.5, at(1));
  two.set(list, 1, 3.5, at(1));
  EXPECT_EQ(one.find("S", "b")->Value, 2.5);
  EXPECT_EQ(one.find("S", "b")->Unit, "A");
  EXPECT_EQ(two.find("S", "b")->Value, 3.5);
  EXPECT_EQ(one.slotsOf(list), one.slotsOf(list));
  EXPECT_NE(one.storeID(), two.storeID());
}

// The prefix is matched against section and name joined by "|", so it removes the two m0 entries
// and spares m1. Erasing a name that was never stored does nothing.
TEST(DecodedValues, EraseByKeyAndPrefix) {
  DecodedValues v;
  for (const char* name : {"BMS_RAW_m0_1", "BMS_RAW_m0_2", "BMS_RAW_m1_1", "BMS_a017"}) {
    v.set(DecodedValue{"Alerty / DTC", name, 1, "active CAN", at(1)});
  }
  v.eraseKeysWithPrefix("Alerty / DTC|BMS_RAW_m0_");
  EXPECT_EQ(v.size(), 2u);
  EXPECT_NE(v.find("Alerty / DTC", "BMS_RAW_m1_1"), nullptr);
  v.erase("Alerty / DTC", "BMS_a017");
  v.erase("Alerty / DTC", "never there");
  EXPECT_EQ(v.size(), 1u);
  auto all = v.snapshot();
  ASSERT_EQ(all.size(), 1u);
  EXPECT_EQ(all[0].Name, "BMS_RAW_m1_1");
}

// Little-endian fields count from the lowest bit of byte 0: start 4, length 8 takes the high half
// of 0x12 and the low half of 0x34, giving 0x41. Big-endian fields must start and end on byte
// borders: start 16, length 16 reads bytes 2 and 3 as 0x5678.
TEST(SignalExtraction, LittleAndBigEndian) {
  const uint8_t d[] = {0x12, 0x34, 0x56, 0x78, 0x9A, 0xBC, 0xDE, 0xF0};
  struct Case {
    int start, length;
    const char* order;
    std::size_t bytes;
    bool ok;
    uint64_t raw;
    int64_t asSigned;  // the field read as two's complement of its length
  } cases[] = {
      {8, 16, "little", 8, true, 0x5634, 0x5634},
      {8, 16, "", 8, true, 0x5634, 0x5634},
      {4, 8, "little", 8, true, 0x41, 0x41},
      {0, 64, "little", 8, true, 0xF0DEBC9A78563412ull, -1090226688147180526},
      {0, 63, "little", 8, true, 0x70DEBC9A78563412ull, -1090226688147180526},  // sign bit 62 set
      {1, 63, "little", 8, true, 0x786F5E4D3C2B1A09ull, -545113344073590263},
      {60, 4, "little", 8, true, 0xF, -1},
      {56, 16, "little", 8, false, 0, 0},  // past the data
      {0, 65, "little", 8, false, 0, 0},
      {0, 0, "little", 8, false, 0, 0},
      {16, 16, "Big", 8, true, 0x5678, 0x5678},
      {16, 16, " big", 8, true, 0x7856, 0x7856},  // not "big": little-endian
      {12, 16, "BIG", 8, false, 0, 0},            // not byte-aligned
      {16, 12, "big", 8, false, 0, 0},
      {48, 16, "big", 7, false, 0, 0},
      {0, 64, "big", 8, true, 0x123456789ABCDEF0ull, 0x123456789ABCDEF0},
      {32, 32, "big", 8, true, 0x9ABCDEF0ull, -1698898192},
      {3, 1, "little", 1, true, 0, 0},
      {4, 5, "little", 1, false, 0, 0},
  };
  for (const Case& c : cases) {
    // The span is cut to c.bytes to act as a shorter frame. Start 48, length 16 needs bytes 6 and
    // 7, so it fails with seven bytes.
    const ExtractedField f = extractSignal(std::span<const uint8_t>(d, c.bytes), c.start, c.length, c.order);
    EXPECT_EQ(f.ok, c.ok) << c.start << "/" << c.length << " " << c.order;
    if (c.ok) {
      EXPECT_EQ(f.raw, c.raw) << c.start << "/" << c.length << " " << c.order;
      EXPECT_EQ(signExtend(f.raw, c.length), c.asSigned) << c.start << "/" << c.length << " " << c.order;
    }
  }
  const uint8_t one[] = {0x08};
  EXPECT_TRUE(extractSignal(one, 3, 1, "little").ok);
  EXPECT_EQ(extractSignal(one, 3, 1, "little").raw, 1u);
  // The top bit of the given length is the sign. A one-bit 1 is therefore -1, and 0x7FF in 12 bits
  // stays 2047 because bit 11 is clear.
  EXPECT_EQ(signExtend(1, 1), -1);
  EXPECT_EQ(signExtend(0xFFF, 12), -1);
  EXPECT_EQ(signExtend(0x7FF, 12), 2047);
  EXPECT_EQ(signExtend(0xFFFFFFFFFFFFFFFFull, 64), -1);
  // Bit 62 is the sign of a 63-bit field, so its lowest value is half of INT64_MIN.
  EXPECT_EQ(signExtend(0x4000000000000000ull, 63), INT64_MIN / 2);
  EXPECT_EQ(signExtend(0x8000000000000000ull, 64), INT64_MIN);
}

TEST(DecodedValueRules, ValueText) {
  EXPECT_EQ(formatDecodedValueText({"Bateria HV", "Liczba grup napięciowych", 96, "", {}}), "96");
  EXPECT_EQ(formatDecodedValueText({"Bateria HV", "Numer grupy minimalnej", 7, "", {}}), "7");
  EXPECT_EQ(formatDecodedValueText({"X", "Y", 3.14159, "", {}}), "3.142");
  EXPECT_EQ(formatDecodedValueText({"X", "Y", -0.0004, "", {}}), "-0.000");
  EXPECT_EQ(formatDecodedValueText({"Bateria HV", "Stan styczników", 3.5, "", {}}), "ZAMKNIĘTE");  // 4
  EXPECT_EQ(formatDecodedValueText({"Bateria HV", "Stan styczników", 1.2, "", {}}), "OTWARTE");
  EXPECT_EQ(formatDecodedValueText({"Bateria HV", "Stan styczników", 9, "", {}}), "NIEZNANY");
}

// The two answers are independent: a charge level of 55 is active without being alert-like. For
// the units bool and flag, in any case and with spaces around them, 0.5 is the limit. Otherwise
// the distance from zero counts, so -0.01 is active and 0.00005 is not.
TEST(DecodedValueRules, AlertTests) {
  struct Case {
    DecodedValue v;
    bool alertLike, active;
  } cases[] = {
      {{"Alerty / DTC", "BMS_a017_SW_Brick_OV", 1, "active CAN", {}}, true, true},
      {{"My DTC list", "x", 0.00005, "", {}}, true, false},
      {{"Bateria HV", "DCDC Faulted", 0.4, " Bool ", {}}, true, false},
      {{"Bateria HV", "DCDC Faulted", 0.5, "FLAG", {}}, true, true},
      {{"Bateria HV", "Cluster value", -0.01, "mA", {}}, true, true},
      {{"Bateria HV", "BŁĄD czujnika", 1, "", {}}, true, true},
      {{"Bateria HV", "SOC UI", 55, "%", {}}, false, true},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(isAlertLikeDecodedValue(c.v), c.alertLike) << c.v.Name;
    EXPECT_EQ(isDecodedAlertActive(c.v), c.active) << c.v.Name;
  }
}

// A default time is never fresh, a time in the future is, and the maximum age itself still passes.
TEST(DecodedValueRules, Freshness) {
  const auto maxAge = std::chrono::seconds(10);
  DecodedValue v{"A", "B", 1, "", {}};
  EXPECT_FALSE(isDecodedValueFresh(v, maxAge, at(0)));
  v.Time = at(1000);
  EXPECT_TRUE(isDecodedValueFresh(v, maxAge, at(0)));      // in the future
  EXPECT_TRUE(isDecodedValueFresh(v, maxAge, at(11000)));  // exactly the maximum age
  EXPECT_FALSE(isDecodedValueFresh(v, maxAge, at(11001)));
  // The distance from here to TimePoint::max() does not fit the duration type. A plain subtraction
  // would overflow and could come out negative, which would pass as fresh.
  v.Time = TimePoint::min() + std::chrono::seconds(1);  // a stamp centuries old
  EXPECT_FALSE(isDecodedValueFresh(v, maxAge, TimePoint::max()));
}

}  // namespace
}  // namespace twk
