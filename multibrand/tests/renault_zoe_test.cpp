/*
 * Feeds hand-made CAN frames to the Renault Zoe decoder and compares the resulting snapshot,
 * discovery report and number texts with exact values. A typical test builds signal definitions,
 * puts them into a copy of the default profile, passes frames to Observe() and reads the outcome
 * through Snapshot() or DiscoveryReport(). Frame times are mostly counted from one fixed reply
 * time, so time stamps can be compared for equality. No decoder is shared between tests, but
 * within a test the order of frames matters: later frames replace values, complete a VIN begun
 * earlier and bring counters up to date.
 */
#include "multibrand/renault_zoe.h"

#include <gtest/gtest.h>

#include <functional>

#include "multibrand/tests/reply_bytes.h"

namespace twk::multibrand {
namespace {

using testing::replyTime;

using testing::atMs;

// Builds an enabled big-endian signal whose value is raw × factor + offset: raw 65 with factor 1
// and offset -40 gives 25. Unit, Index, Direction, Extended and Signed keep their defaults until a
// test sets them.
SignalDefinition signal(const char* id, const char* target, int start, int length, double factor, double offset = 0) {
  SignalDefinition s;
  s.Enabled = true;
  s.FrameID = id;
  s.Target = target;
  s.StartBit = start;
  s.Length = length;
  s.Factor = factor;
  s.Offset = offset;
  s.ByteOrder = "big";
  return s;
}

// Starting from the default profile keeps the brand and the passive flag acceptable, while
// replacing its signals means that only the test's own ones can decode.
DecoderProfile profileOf(std::vector<SignalDefinition> signals) {
  DecoderProfile p = defaultRenaultZoeProfile();
  p.ProfileID = "test-profile";
  p.Signals = std::move(signals);
  return p;
}

// Uses EXPECT because the ASSERT macros return without a value and don't compile in a function
// that returns one. A refused profile is thus reported, but the test goes on.
std::shared_ptr<RenaultZoeDecoder> decoderOf(std::vector<SignalDefinition> signals) {
  auto [d, err] = NewRenaultZoeDecoder(profileOf(std::move(signals)));
  EXPECT_FALSE(err) << err.text();
  return d;
}

Frame zoeFrame(uint32_t id, std::vector<uint8_t> data, int64_t ms, const char* direction = "RX", bool extended = false) {
  return Frame{.Time = atMs(ms), .ID = id, .Extended = extended, .Data = std::move(data), .Direction = direction};
}

// The view ends before the literal's terminating zero, so the frame holds the visible characters
// only.
std::vector<uint8_t> text(std::string_view s) { return std::vector<uint8_t>(s.begin(), s.end()); }

TEST(RenaultZoeDecoder, RefusesOtherBrandsActiveProfilesAndInvalidSignals) {
  DecoderProfile p = profileOf({});
  p.Brand = "Renault";
  EXPECT_EQ(NewRenaultZoeDecoder(p).error.text(), "Renault Zoe profile has incompatible brand \"Renault\"");
  // This profile breaks two rules at once. The passive_only error comes first, and the bad CAN ID
  // is reported only after that flag is restored, which fixes the order of the checks.
  p = profileOf({signal("zz", "soc", 0, 8, 1)});
  p.PassiveOnly = false;
  EXPECT_EQ(NewRenaultZoeDecoder(p).error.text(), "Renault Zoe profile must remain passive_only");
  p.PassiveOnly = true;
  EXPECT_EQ(NewRenaultZoeDecoder(p).error.text(), "signals[0]: invalid CAN ID \"zz\"");
}

TEST(RenaultZoeDecoder, StartsFromTheProfileTexts) {
  DecoderProfile p = profileOf({});
  p.Model = " Zoe R135 ";
  // A platform of blanks counts as missing and gets the built-in text in the snapshot, while the
  // model keeps its outer spaces: trimming decides about emptiness but doesn't alter the stored
  // text.
  p.Platform = "  ";
  const auto d = NewRenaultZoeDecoder(p).value;
  const BatterySnapshot s = d->Snapshot();
  EXPECT_EQ(s.Brand, "RENAULT");
  EXPECT_EQ(s.Model, " Zoe R135 ");
  EXPECT_EQ(s.Platform, "Renault Zoe — profil odkrywczy");
  EXPECT_EQ(s.DataSource, "CAN/J2534 + identyfikacja OBD UDS 0x22");
  EXPECT_TRUE(s.PassiveOnly);
  EXPECT_EQ(d->Profile().Model, " Zoe R135 ");

  const struct DiscoveryReport r = d->DiscoveryReport();
  EXPECT_EQ(r.FrameCount, 0);
  EXPECT_TRUE(r.Stats.empty());
  EXPECT_TRUE(isZeroTime(r.FirstFrame) && isZeroTime(r.LastFrame));
  EXPECT_EQ(r.Duration, 0);
  EXPECT_EQ(r.Notes.size(), 4u);
  // Unlike the snapshot, the report passes the blank platform on as it is, without the fallback.
  EXPECT_EQ(r.DisplayName, "  ");
}

// A short recording as a car sends it: pack frames on 0x1F6 (11-bit) and
// 0x18DAF1DB (29-bit), a VIN in two halves on 0x5E0, a sent identification
// request and an unrelated frame.
TEST(RenaultZoeDecoder, RecordedSequence) {
  // The same identifier is written as 0x1F6, 1f6 and 1F6 in these signals; prefix and letter case
  // must not matter for matching.
  SignalDefinition soc = signal("0x1F6", "SOC", 0, 16, 0.01);
  SignalDefinition volts = signal("1f6", "pack_voltage", 16, 16, 0.1);
  volts.Unit = "V";
  SignalDefinition amps = signal("1F6", "pack_current", 32, 16, 0.1);
  amps.Signed = true;
  amps.Unit = "A";
  amps.Direction = "rx";
  SignalDefinition t3 = signal("18DAF1DB", "temperature", 0, 8, 1, -40);
  t3.Index = 3;
  SignalDefinition t1 = signal("18DAF1DB", "temperature", 8, 8, 1, -40);
  t1.Index = 1;
  t1.Extended = true;
  // Both signals read the same byte, and their target isn't a known snapshot field, so they become
  // manufacturer values. The key is the trimmed name, or the target where there is no name;
  // without distinct keys one would overwrite the other.
  SignalDefinition dcdc = signal("18DAF1DB", "dc_dc_voltage", 16, 8, 0.1);
  dcdc.Name = " DC/DC ";
  SignalDefinition unnamed = signal("18DAF1DB", "dc_dc_voltage", 16, 8, 0.2);
  unnamed.FrameID = "0x18daf1db";
  SignalDefinition hv = signal("18DAF1DB", "HV_status", 24, 8, 1e6);
  SignalDefinition mustBe11Bit = signal("18DAF1DB", "soh", 0, 8, 1);
  mustBe11Bit.Extended = false;
  mustBe11Bit.FrameID = "0x7FF";  // never seen
  // The capitals and the trailing space are deliberate: a target is matched after trimming and
  // without regard to case.
  SignalDefinition cell = signal("1F6", "Cell_Voltage ", 48, 16, 0.001);
  cell.Index = 2;
  const auto d = decoderOf({soc, volts, amps, t3, t1, dcdc, unnamed, hv, mustBe11Bit, cell});

  // Big-endian pairs: 0x1388 is 5000 × 0.01 = 50; 0x0FA0 is 4000 × 0.1 = 400; 0xFE0C read as
  // signed is -500 × 0.1 = -50; 0x0ED8 is 3800 × 0.001 = 3.8.
  d->Observe(zoeFrame(0x1F6, {0x13, 0x88, 0x0F, 0xA0, 0xFE, 0x0C, 0x0E, 0xD8}, 0));  // 50 %, 400 V, -50 A, 3.8 V
  d->Observe(zoeFrame(0x79B, {0x02, 0x21, 0x01}, 5, "TX"));
  d->Observe(zoeFrame(0x18DAF1DB, {65, 60, 125, 2}, 10, "", true));  // 25 °C, 20 °C, 12.5 V
  // The leading xx is skipped, then 8 characters here and 9 in the next frame join to the 17 of a
  // VIN. The later pair splits the same text as 9 and 8, so the cut may fall anywhere.
  d->Observe(zoeFrame(0x5E0, text("xxVF1AG000"), 20));
  d->Observe(zoeFrame(0x5E0, text("123456789"), 30));
  // 0x2724 is 10020 × 0.01 = 100.2, above the limit, so the earlier SOC keeps both its value and
  // its time. With six bytes the frame also ends before bit 48, so it holds no cell voltage.
  d->Observe(zoeFrame(0x1F6, {0x27, 0x24, 0x0F, 0xA0, 0xFE, 0x0C}, 40));  // 100.2 % dropped
  d->Observe(zoeFrame(0x5E0, text("VF1AG0001"), 50));
  d->Observe(zoeFrame(0x5E0, text("23456789"), 60));

  const BatterySnapshot s = d->Snapshot();
  EXPECT_DOUBLE_EQ(s.SOC.Value, 50);
  EXPECT_EQ(s.SOC.Source, "profile test-profile / CAN 0x1F6");
  EXPECT_EQ(s.SOC.UpdatedAt, atMs(0));
  EXPECT_EQ(s.SOC.Unit, "");
  EXPECT_DOUBLE_EQ(s.PackVoltage.Value, 400);
  // The source quotes the identifier as the profile spells it, not in a normalised form.
  EXPECT_EQ(s.PackVoltage.Source, "profile test-profile / CAN 1f6");
  EXPECT_DOUBLE_EQ(s.PackCurrent.Value, -50);
  EXPECT_DOUBLE_EQ(s.PackPower.Value, -20);
  EXPECT_EQ(s.PackPower.Source, "calculated: voltage × current");
  ASSERT_EQ(s.CellVoltages.size(), 1u);
  EXPECT_EQ(s.CellVoltages[0].Index, 2);
  EXPECT_EQ(s.CellVoltages[0].Unit, "V");
  ASSERT_EQ(s.Temperatures.size(), 2u);
  // Sensors are ordered by index, not by definition or arrival: index 3 was defined first but
  // comes second.
  EXPECT_EQ(s.Temperatures[0].Index, 1);
  EXPECT_DOUBLE_EQ(s.Temperatures[0].Value, 20);
  EXPECT_EQ(s.Temperatures[0].Unit, "°C");
  EXPECT_EQ(s.Temperatures[1].Index, 3);
  EXPECT_DOUBLE_EQ(s.MinTemperature.Value, 20);
  EXPECT_DOUBLE_EQ(s.MaxTemperature.Value, 25);
  EXPECT_EQ(s.MaxTemperature.Source, "calculated: maximum of verified temperature sensors");
  EXPECT_DOUBLE_EQ(s.ManufacturerValues.at("DC/DC").Value, 12.5);
  EXPECT_DOUBLE_EQ(s.ManufacturerValues.at("dc_dc_voltage").Value, 25);
  // Raw 2 × 1e6 is kept as text, in the same short exponent form that shortestG gives.
  EXPECT_EQ(s.HVStatus.Value, "2e+06");
  EXPECT_FALSE(s.SOH.Valid);
  // Eight frames on four identifiers: the sent request and the frames whose VIN halves match no
  // signal count too.
  EXPECT_EQ(s.ObservedFrames, 8);
  EXPECT_EQ(s.UniqueCANIDs, 4);
  EXPECT_EQ(s.CreatedAt, atMs(60));

  // One sighting across frames 20 and 30, the second across 50 and 60.
  EXPECT_TRUE(s.VIN.Valid);
  EXPECT_EQ(s.VIN.Value, "VF1AG000123456789");
  EXPECT_EQ(s.VIN.Source, "passive ASCII candidate / CAN 0x5E0");
  EXPECT_EQ(s.VIN.UpdatedAt, atMs(60));

  const struct DiscoveryReport r = d->DiscoveryReport();
  EXPECT_EQ(r.FrameCount, 8);
  EXPECT_EQ(r.UniqueCANIDs, 4);
  EXPECT_EQ(r.FirstFrame, atMs(0));
  EXPECT_EQ(r.LastFrame, atMs(60));
  // Nanoseconds: 60 ms between the first and the last frame.
  EXPECT_EQ(r.Duration, 60'000'000);
  EXPECT_EQ(r.VINCandidate, "VF1AG000123456789");
  EXPECT_EQ(r.VINCandidateSource, "passive ASCII candidate / CAN 0x5E0");
  ASSERT_EQ(r.Stats.size(), 4u);
  // Rows are sorted by identifier, not by arrival: 0x5E0 precedes 0x79B although it was seen
  // later.
  EXPECT_EQ(r.Stats[0].ID, 0x1F6u);
  EXPECT_EQ(r.Stats[1].ID, 0x5E0u);
  EXPECT_EQ(r.Stats[2].TXCount, 1);  // 0x79B, sent, counted
  EXPECT_EQ(r.Stats[3].ID, 0x18DAF1DBu);
}

TEST(RenaultZoeDecoder, FrameKindAndDirectionSelectSignals) {
  struct Case {
    const char* what;
    std::function<void(SignalDefinition&)> change;
    bool extended;
    const char* direction;
    bool decodes;
  };
  // Extended has three states: unset takes both frame kinds, true takes 29-bit frames only. A
  // frame without direction counts as received, and a sent frame isn't decoded, whatever the
  // letter case of its direction.
  const Case cases[] = {
      {"extended only, 11-bit frame", [](SignalDefinition& s) { s.Extended = true; }, false, "RX", false},
      {"extended only, 29-bit frame", [](SignalDefinition& s) { s.Extended = true; }, true, "RX", true},
      {"either kind, 11-bit", [](SignalDefinition&) {}, false, "RX", true},
      {"either kind, 29-bit", [](SignalDefinition&) {}, true, "RX", true},
      {"rx signal, RX frame", [](SignalDefinition& s) { s.Direction = "rx"; }, false, "RX", true},
      {"rx signal, frame without direction", [](SignalDefinition& s) { s.Direction = "RX"; }, false, "", true},
      {"no direction, sent frame", [](SignalDefinition&) {}, false, "TX", false},
      {"no direction, sent frame in lower case", [](SignalDefinition&) {}, false, "tx", false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    SignalDefinition s = signal("0x3AB", "soc", 0, 8, 1);
    c.change(s);
    const auto d = decoderOf({s});
    d->Observe(zoeFrame(0x3AB, {42}, 0, c.direction, c.extended));
    EXPECT_EQ(d->Snapshot().SOC.Valid, c.decodes);
  }
}

TEST(RenaultZoeDecoder, TargetsAndTheirWindows) {
  struct Case {
    const char* target;
    double value;
    bool stored;
  };
  // The rows probe the edges of each target's range. SOC includes 100, but voltage 1000, current
  // 2000, temperature 150 and odometer 3000000 are already outside. Zero is refused for nominal
  // energy, yet accepted for remaining energy, since a battery can be empty.
  const Case cases[] = {
      {"soc", 100, true},           {"soc", 100.5, false},         {"soh", 0, true},
      {"pack_voltage", 999.9, true}, {"pack_voltage", 1000, false}, {"pack_current", -1999, true},
      {"pack_current", 2000, false}, {"nominal_energy", 0, false},  {"bol_energy", 52, true},
      {"remaining_energy", 0, true}, {"isolation_mohm", -1, false}, {"min_temperature", -80, false},
      {"max_temperature", 149, true}, {"odometer_km", 2999999, true}, {"odometer_km", 3000000, false},
      {"cell_voltage", 5.5, true},  {"cell_voltage", 0.9, false},   {"temperature", 150, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(::testing::Message() << c.target << " " << c.value);
    SignalDefinition s = signal("0x100", c.target, 0, 32, 1, c.value);  // raw 0: value = offset
    s.Signed = true;
    // Cell voltages and temperatures are stored by index, so the shared signal gets one for all
    // rows.
    s.Index = 1;
    const auto d = decoderOf({s});
    d->Observe(zoeFrame(0x100, {0, 0, 0, 0}, 0));
    const BatterySnapshot snap = d->Snapshot();
    const std::string t = c.target;
    bool stored = t == "soc" ? snap.SOC.Valid
                  : t == "soh" ? snap.SOH.Valid
                  : t == "pack_voltage" ? snap.PackVoltage.Valid
                  : t == "pack_current" ? snap.PackCurrent.Valid
                  : t == "nominal_energy" ? snap.NominalEnergy.Valid
                  : t == "bol_energy" ? snap.BeginningOfLife.Valid
                  : t == "remaining_energy" ? snap.RemainingEnergy.Valid
                  : t == "isolation_mohm" ? snap.IsolationMOhm.Valid
                  : t == "min_temperature" ? snap.MinTemperature.Valid
                  : t == "max_temperature" ? snap.MaxTemperature.Valid
                  : t == "odometer_km" ? snap.OdometerKM.Valid
                  : t == "cell_voltage" ? !snap.CellVoltages.empty()
                                        : !snap.Temperatures.empty();
    EXPECT_EQ(stored, c.stored);
    // A refused value must be dropped, not moved to the manufacturer values as if its target were
    // unknown.
    EXPECT_TRUE(snap.ManufacturerValues.empty());
  }
}

TEST(RenaultZoeDecoder, DirectValuesAreNotReplacedByCalculations) {
  SignalDefinition v = signal("0x200", "pack_voltage", 0, 16, 0.1);
  SignalDefinition a = signal("0x200", "pack_current", 16, 16, 0.1, -1000);
  SignalDefinition p = signal("0x201", "pack_power", 0, 8, 1);
  SignalDefinition t = signal("0x202", "temperature", 0, 8, 1, -40);
  t.Index = 3;
  t.Unit = "degC";
  SignalDefinition minT = signal("0x203", "min_temperature", 0, 8, 1, -40);
  const auto d = decoderOf({v, a, p, t, minT});
  // The current uses an offset instead of a sign: 0x251C is 9500 × 0.1 - 1000 = -50 A.
  d->Observe(zoeFrame(0x200, {0x0F, 0xA0, 0x25, 0x1C}, 0));  // 400 V, -50 A
  EXPECT_DOUBLE_EQ(d->Snapshot().PackPower.Value, -20);
  d->Observe(zoeFrame(0x202, {60}, 1));
  // The calculated minimum takes over the unit of the sensor it came from.
  EXPECT_EQ(d->Snapshot().MinTemperature.Unit, "degC");
  d->Observe(zoeFrame(0x201, {7}, 2));
  d->Observe(zoeFrame(0x203, {50}, 3));
  // Recalculating from these last two frames would give 0 kW and a minimum of 30, so the 7 and 10
  // checked below prove that the direct readings hold. The maximum has no direct signal and does
  // follow the sensor to 30.
  d->Observe(zoeFrame(0x200, {0x0F, 0xA0, 0x27, 0x10}, 4));  // 0 A
  d->Observe(zoeFrame(0x202, {70}, 5));
  const BatterySnapshot s = d->Snapshot();
  EXPECT_DOUBLE_EQ(s.PackPower.Value, 7);
  EXPECT_EQ(s.PackPower.Source, "profile test-profile / CAN 0x201");
  EXPECT_DOUBLE_EQ(s.MinTemperature.Value, 10);
  EXPECT_DOUBLE_EQ(s.MaxTemperature.Value, 30);
  EXPECT_DOUBLE_EQ(s.Temperatures.at(0).Value, 30);  // index 3 replaced in place
  // 0x2710 is 10000 × 0.1 - 1000, which must end as plain zero; comparing with 0 wouldn't notice a
  // negative zero.
  EXPECT_FALSE(std::signbit(s.PackCurrent.Value));
}

TEST(RenaultZoeDecoder, VINSightingsStayOnOneIdentifier) {
  const auto d = decoderOf({});
  // The halves would form a full VIN twice if text were joined across identifiers, so the result
  // must stay invalid.
  d->Observe(zoeFrame(0x5E0, text("VF1AG0001"), 0));
  d->Observe(zoeFrame(0x5E1, text("23456789"), 1));
  d->Observe(zoeFrame(0x5E0, text("VF1AG0001"), 2));
  d->Observe(zoeFrame(0x5E1, text("23456789"), 3));
  EXPECT_FALSE(d->Snapshot().VIN.Valid);
  // Complete VINs seen twice are still ignored when the frames were sent, and likewise below when
  // the letters are lower case.
  d->Observe(zoeFrame(0x5E2, text("VF1AG000123456789"), 4, "TX"));
  d->Observe(zoeFrame(0x5E2, text("VF1AG000123456789"), 5, "TX"));
  EXPECT_FALSE(d->Snapshot().VIN.Valid);
  d->Observe(zoeFrame(0x5E3, text("vf1ag000123456789"), 6));
  d->Observe(zoeFrame(0x5E3, text("vf1ag000123456789"), 7));
  EXPECT_FALSE(d->Snapshot().VIN.Valid);
  // Two sightings inside one frame are enough, and the 34 bytes show that the text isn't limited
  // to classic 8-byte frames.
  d->Observe(zoeFrame(0x5E4, text("VF1AG000123456789VF1AG000123456789"), 8));
  EXPECT_EQ(d->Snapshot().VIN.Source, "passive ASCII candidate / CAN 0x5E4");
}

TEST(RenaultZoeDecoder, ZeroTimeMeansNowAndResetEmptiesEverything) {
  const auto d = decoderOf({signal("0x100", "soc", 0, 8, 1)});
  const TimePoint before = now();
  d->Observe(Frame{.ID = 0x100, .Data = {55}});
  const BatterySnapshot s = d->Snapshot();
  EXPECT_GE(s.SOC.UpdatedAt, before);
  // One clock reading serves the value, the snapshot and the report; separate readings could
  // differ and break these equalities.
  EXPECT_EQ(s.SOC.UpdatedAt, s.CreatedAt);
  const struct DiscoveryReport r = d->DiscoveryReport();
  EXPECT_EQ(r.FirstFrame, s.SOC.UpdatedAt);
  EXPECT_EQ(r.Stats.at(0).FirstSeen, s.SOC.UpdatedAt);

  d->Reset();
  EXPECT_FALSE(d->Snapshot().SOC.Valid);
  EXPECT_EQ(d->DiscoveryReport().FrameCount, 0);
  EXPECT_TRUE(d->DiscoveryReport().Stats.empty());
}

TEST(RenaultZoeDecoder, SentFramesCountButUpdateTheSnapshotCountersLater) {
  // The signal matches the sent frame's identifier, so the missing SOC is due to the direction
  // alone.
  const auto d = decoderOf({signal("0x79B", "soc", 0, 8, 1)});
  d->Observe(zoeFrame(0x79B, {10}, 0, "TX"));
  BatterySnapshot s = d->Snapshot();
  EXPECT_EQ(s.ObservedFrames, 0);
  EXPECT_FALSE(s.SOC.Valid);
  EXPECT_EQ(d->DiscoveryReport().FrameCount, 1);
  // No signal uses this identifier, yet a received frame is what brings the snapshot's counters up
  // to the report's, including the sent frame before it.
  d->Observe(zoeFrame(0x7BB, {1}, 1));
  s = d->Snapshot();
  EXPECT_EQ(s.ObservedFrames, 2);
  EXPECT_EQ(s.UniqueCANIDs, 2);
}

TEST(RenaultZoeDecoder, TheDurationOfFramesCenturiesApartStopsAtItsEnd) {
  // The third row is the smallest overflow: from INT64_MIN + 1 to 1 is 2^63 ns, one more than
  // INT64_MAX, so the duration has to stop at that limit instead of wrapping to a negative number.
  const struct {
    TimePoint first, last;
    int64_t duration;
  } cases[] = {
      {atMs(0), atMs(1500), 1'500'000'000},
      {TimePoint::min() + std::chrono::seconds(1), TimePoint::max(), INT64_MAX},
      {TimePoint(std::chrono::nanoseconds(INT64_MIN + 1)), TimePoint(std::chrono::nanoseconds(1)), INT64_MAX},
      {TimePoint::max(), TimePoint::min() + std::chrono::seconds(1), 0},  // the last one earlier: no duration
  };
  for (const auto& c : cases) {
    const auto d = decoderOf({});
    d->Observe(Frame{.Time = c.first, .ID = 0x7BB, .Data = {1}});
    d->Observe(Frame{.Time = c.last, .ID = 0x7BB, .Data = {2}});
    const struct DiscoveryReport r = d->DiscoveryReport();
    EXPECT_EQ(r.FirstFrame, c.first);
    // The last frame is the last to arrive, even when its time is earlier; only the duration is
    // held at 0.
    EXPECT_EQ(r.LastFrame, c.last);
    EXPECT_EQ(r.Duration, c.duration) << c.first.time_since_epoch().count() << " .. " << c.last.time_since_epoch().count();
  }
}

// The exponent form starts at 1e6 upwards and below 0.0001. Digits aren't cut to six as with plain
// %g: 1234567 keeps all seven.
TEST(ShortestG, Forms) {
  EXPECT_EQ(shortestG(0), "0");
  EXPECT_EQ(shortestG(-0.0), "0");
  EXPECT_EQ(shortestG(3), "3");
  EXPECT_EQ(shortestG(0.1), "0.1");
  EXPECT_EQ(shortestG(123456.7), "123456.7");
  EXPECT_EQ(shortestG(1e6), "1e+06");
  EXPECT_EQ(shortestG(1234567), "1.234567e+06");
  EXPECT_EQ(shortestG(0.0001), "0.0001");
  EXPECT_EQ(shortestG(0.00001), "1e-05");
  EXPECT_EQ(shortestG(-2.5), "-2.5");
}

}  // namespace
}  // namespace twk::multibrand
