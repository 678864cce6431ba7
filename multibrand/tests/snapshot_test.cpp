/*
 * Checks the behaviour that the brand decoders share through `BatterySnapshot`, with small input
 * from several brands. Each decoder test feeds a decoder through `ApplyDID`, `ApplyCellVoltage` or
 * `Observe`, then judges the result by what `Snapshot()` returns. Reply times are passed in as
 * arguments, so a timestamp in the snapshot tells which call wrote it. The last two tests need no
 * decoder: they pin down how `numberValue` and `indexedNumber` treat numbers that are not finite,
 * and how a `Frame` reads its direction text.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <functional>
#include <memory>

#include "multibrand/bmw_i3.h"
#include "multibrand/decode_support.h"
#include "multibrand/kia_ev6.h"
#include "multibrand/nissan_leaf.h"
#include "multibrand/porsche_taycan.h"
#include "multibrand/tests/reply_bytes.h"
#include "multibrand/volkswagen_meb.h"

namespace twk::multibrand {
namespace {

using testing::Bytes;
using testing::replyTime;

// One row per brand. `make` is a factory rather than a decoder, so the test builds its own fresh
// instance for each row. `methodologyStart` holds just the opening words, which leaves the rest of
// that text free to change.
struct StartCase {
  std::function<std::unique_ptr<BrandDecoder>()> make;
  const char* brand;
  const char* model;
  const char* platform;
  const char* dataSource;
  const char* methodologyStart;
};

// Every row here must start with `PassiveOnly` false, because the test asserts it for the whole
// table. A decoder that starts passive can't be added without a column for that flag.
const StartCase kStarts[] = {
    {[] { return std::make_unique<BMWi3Decoder>(); }, "BMW", "BMW i3", "I01 / SME", "BMW i3 SME via PT-CAN / J2534",
     "Passive BMW i3 PT-CAN mapping"},
    {[] { return std::make_unique<KiaEV6Decoder>(); }, "KIA/HYUNDAI", "KIA / HYUNDAI E-GMP", "E-GMP / BMS UDS",
     "Hyundai/Kia BMS UDS via J2534 (CSS Electronics v2.4 mapping)", "Read-only UDS 0x22 BMS requests 0x0101/0x0102/0x0105;"},
    {[] { return std::make_unique<NissanLeafDecoder>(); }, "NISSAN", "Nissan Leaf", "ZE0 / AZE0 / ZE1 — wykrywanie LBC",
     "Nissan LBC via J2534 / ISO-TP", "Read-only LBC 0x21 polling;"},
    {[] { return std::make_unique<PorscheTaycanDecoder>(); }, "PORSCHE", "Porsche Taycan", "J1 / BMS UDS — oczekiwanie",
     "Porsche Taycan BMS UDS via J2534 (OBDb signal mapping)", "Read-only UDS 0x22 to BMS 0x7E5/0x7ED."},
    {[] { return std::make_unique<VolkswagenMEBDecoder>(); }, "VOLKSWAGEN", "Volkswagen ID", "MEB — wykrywanie BMS",
     "VW MEB BMS via J2534 / UDS 0x22", "Read-only UDS ReadDataByIdentifier;"},
};

TEST(BatterySnapshot, ResetShowsTheStartingTextsAndNoValue) {
  for (const StartCase& c : kStarts) {
    SCOPED_TRACE(c.brand);
    auto decoder = c.make();
    // The two clock readings enclose `Reset()`, so `CreatedAt` can be checked without a fixed
    // clock: it must lie between them, both ends included.
    const TimePoint before = now();
    decoder->Reset();
    const TimePoint after = now();
    const BatterySnapshot s = decoder->Snapshot();
    EXPECT_EQ(s.Brand, c.brand);
    EXPECT_EQ(s.Model, c.model);
    EXPECT_EQ(s.Platform, c.platform);
    EXPECT_EQ(s.DataSource, c.dataSource);
    // `rfind` with position 0 can match at the very beginning and nowhere else, which makes this a
    // prefix test. The full text is printed on failure.
    EXPECT_EQ(s.Methodology.rfind(c.methodologyStart, 0), 0u) << s.Methodology;
    EXPECT_FALSE(s.PassiveOnly);
    EXPECT_GE(s.CreatedAt, before);
    EXPECT_LE(s.CreatedAt, after);
    for (const NumberValue* v : {&s.SOC, &s.SOH, &s.PackVoltage, &s.PackCurrent, &s.PackPower, &s.NominalEnergy,
                                 &s.BeginningOfLife, &s.RemainingEnergy, &s.ChargeLimit, &s.DischargeLimit, &s.RegenLimit,
                                 &s.IsolationMOhm, &s.MinTemperature, &s.MaxTemperature, &s.OdometerKM}) {
      EXPECT_FALSE(v->Valid);
    }
    EXPECT_FALSE(s.ContactorState.Valid);
    EXPECT_FALSE(s.VIN.Valid || s.HVStatus.Valid || s.HVIL.Valid || s.BMSState.Valid);
    EXPECT_TRUE(s.CellVoltages.empty() && s.Temperatures.empty() && s.DTCs.empty() && s.ManufacturerValues.empty());
    EXPECT_EQ(s.ObservedFrames, 0);
    EXPECT_EQ(s.UniqueCANIDs, 0);
    EXPECT_TRUE(s.BatteryVariant.empty());
  }
}

TEST(BatterySnapshot, ResetForgetsEverythingDecoded) {
  BMWi3Decoder d;
  // State is put in by both roads, a passive frame and a direct cell voltage, so that `Reset()`
  // has something to clear from each.
  d.Observe(Frame{.Time = replyTime(), .ID = 0x1FA, .Data = {0, 0x21, 0, 0, 70, 71, 0xFF, 0xFF}});
  ASSERT_TRUE(d.ApplyCellVoltage(3, 3.7, replyTime()));
  d.Reset();
  const BatterySnapshot s = d.Snapshot();
  EXPECT_EQ(s.Platform, "I01 / SME");
  EXPECT_TRUE(s.CellVoltages.empty() && s.Temperatures.empty() && s.DTCs.empty() && s.ManufacturerValues.empty());
  EXPECT_EQ(s.ObservedFrames, 0);
  // The ID must be the same 0x1FA as before the reset. A different ID would count as new even if
  // the old set had survived, and the check would prove nothing.
  d.Observe(Frame{.Time = replyTime(), .ID = 0x1FA, .Data = {0, 0, 0, 0, 0xFF, 0xFF, 0xFF, 0xFF}});
  EXPECT_EQ(d.Snapshot().UniqueCANIDs, 1);  // the seen set was emptied too
}

TEST(BatterySnapshot, CopiesAreTheCallersOwn) {
  VolkswagenMEBDecoder d;
  // Raw 2600 is 2.6 V plus an offset of 1 V, so the first cell reads 3.6 V. The same reply also
  // fills "Cell min", which gives the test both a vector and a map to tamper with.
  ASSERT_TRUE(d.ApplyDID(0x1E40, Bytes(2).be16(0, 2600), replyTime()));
  BatterySnapshot copy = d.Snapshot();
  copy.CellVoltages[0].Value = 1;
  copy.CellVoltages.clear();
  // One existing entry is overwritten and one key is added, since a shared map would leak either
  // change into the next snapshot.
  copy.ManufacturerValues["Cell min"].Value = 0;
  copy.ManufacturerValues["extra"] = NumberValue{};
  const BatterySnapshot next = d.Snapshot();
  ASSERT_EQ(next.CellVoltages.size(), 1u);
  EXPECT_DOUBLE_EQ(next.CellVoltages[0].Value, 3.6);
  EXPECT_DOUBLE_EQ(next.ManufacturerValues.at("Cell min").Value, 3.6);
  EXPECT_EQ(next.ManufacturerValues.count("extra"), 0u);
}

TEST(BatterySnapshot, ZeroTimeMeansNow) {
  KiaEV6Decoder d;
  const TimePoint before = now();
  // This decoder is given the whole reply with its 62 01 01 header, while the Volkswagen one gets
  // the data bytes alone. The default `TimePoint{}` is the zero time that has to be replaced by
  // the current one.
  ASSERT_TRUE(d.ApplyDID(0x0101, Bytes(8, {0x62, 0x01, 0x01}).at(7, {100}), TimePoint{}));
  const TimePoint after = now();
  const BatterySnapshot s = d.Snapshot();
  EXPECT_GE(s.SOC.UpdatedAt, before);
  EXPECT_LE(s.SOC.UpdatedAt, after);
  // Equality holds only if the call settles its time once and uses it for both fields. Two
  // separate clock readings could differ.
  EXPECT_EQ(s.CreatedAt, s.SOC.UpdatedAt);
}

TEST(BatterySnapshot, FalseCallLeavesCreatedAtPlatformAndPower) {
  VolkswagenMEBDecoder d;
  ASSERT_TRUE(d.ApplyDID(0x1E3B, Bytes(2).be16(0, 1600), replyTime(1)));
  ASSERT_TRUE(d.ApplyDID(0x1E3D, Bytes(4).be32(0, 147500), replyTime(2)));
  const BatterySnapshot before = d.Snapshot();
  // 0xFB is one step above 0xFA, which is 100 %, and 0x1234 is an identifier the decoder doesn't
  // take. Both calls carry time 3, so anything they wrote would show as 3 instead of 2.
  EXPECT_FALSE(d.ApplyDID(0x028C, Bytes(1, {0xFB}), replyTime(3)));
  EXPECT_FALSE(d.ApplyDID(0x1234, Bytes(2), replyTime(3)));
  const BatterySnapshot after = d.Snapshot();
  EXPECT_EQ(after.CreatedAt, replyTime(2));
  EXPECT_EQ(after.Platform, before.Platform);
  EXPECT_EQ(after.PackPower.UpdatedAt, replyTime(2));
  EXPECT_FALSE(after.SOC.Valid);
}

// Power needs both voltage and current, but the call that triggers the calculation may bring
// neither. The SOC reply at time 3 therefore renews the source and time of a power whose inputs
// came at times 1 and 2.
TEST(BatterySnapshot, PackPowerIsRecomputedOnEverySuccess) {
  VolkswagenMEBDecoder d;
  ASSERT_TRUE(d.ApplyDID(0x1E3B, Bytes(2).be16(0, 1600), replyTime(1)));   // 400 V
  EXPECT_FALSE(d.Snapshot().PackPower.Valid);
  ASSERT_TRUE(d.ApplyDID(0x1E3D, Bytes(4).be32(0, 147500), replyTime(2)));  // -25 A
  ASSERT_TRUE(d.ApplyDID(0x028C, Bytes(1, {0x7D}), replyTime(3)));          // neither voltage nor current
  const NumberValue p = d.Snapshot().PackPower;
  ASSERT_TRUE(p.Valid);
  // 400 V × -25 A = -10000 W, stored as -10 kW; the sign of the current carries over.
  EXPECT_DOUBLE_EQ(p.Value, -10);
  EXPECT_EQ(p.Unit, "kW");
  EXPECT_EQ(p.Source, "VW MEB BMS UDS 0x028C");
  EXPECT_EQ(p.UpdatedAt, replyTime(3));
}

// The scale is a tenth of a volt: 8000 gives 800 V and is kept, 10000 would be 1000 V and is
// refused. The refusal must leave both the number and its time alone.
TEST(BatterySnapshot, ValueOutsideItsWindowKeepsTheEarlierOne) {
  PorscheTaycanDecoder d;
  ASSERT_TRUE(d.ApplyDID(0x1801, Bytes(5, {0x62, 0x18, 0x01}).be16(3, 8000), replyTime(1)));
  EXPECT_FALSE(d.ApplyDID(0x1801, Bytes(5, {0x62, 0x18, 0x01}).be16(3, 10000), replyTime(2)));
  const NumberValue v = d.Snapshot().PackVoltage;
  EXPECT_DOUBLE_EQ(v.Value, 800);
  EXPECT_EQ(v.UpdatedAt, replyTime(1));
}

TEST(BatterySnapshot, NumbersThatAreNotFiniteAreNeverValid) {
  for (double bad : {std::nan(""), HUGE_VAL, -HUGE_VAL}) {
    EXPECT_FALSE(numberValue(bad, "V", "src", replyTime()).Valid);
    // The number is replaced by 0 as well as marked invalid, so code that reads `Value` without
    // looking at `Valid` never meets a NaN or an infinity.
    EXPECT_EQ(numberValue(bad, "V", "src", replyTime()).Value, 0);
    EXPECT_FALSE(indexedNumber(3, bad, "V", "src", replyTime()).Valid);
  }
  // Negative zero and 1e308 are unusual but finite, so they have to stay valid. The check is for
  // finiteness, not for size or sign.
  EXPECT_TRUE(numberValue(-0.0, "V", "src", replyTime()).Valid);
  EXPECT_TRUE(indexedNumber(3, 1e308, "V", "src", replyTime()).Valid);
}

// A blank direction can arise by default, by initialisation or by later assignment, and each way
// must read as "RX". Spaces alone count as blank. The two TX tests differ on purpose: "tx" passes
// `isTXAnyCase` but not `isExactlyTX`.
TEST(Frame, BlankDirectionIsReceived) {
  EXPECT_EQ(Frame{}.Direction, "RX");
  EXPECT_EQ(Frame{.Direction = ""}.Direction, "RX");
  EXPECT_EQ(Frame{.Direction = "  "}.Direction, "RX");
  Frame f;
  f.Direction = std::string();
  EXPECT_EQ(f.Direction.text(), "RX");
  f.Direction = "TX";
  EXPECT_TRUE(f.Direction.isExactlyTX());
  f.Direction = "tx";
  EXPECT_FALSE(f.Direction.isExactlyTX());
  EXPECT_TRUE(f.Direction.isTXAnyCase());
}

}  // namespace
}  // namespace twk::multibrand
