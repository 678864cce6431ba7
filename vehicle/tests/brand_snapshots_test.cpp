/*
 * Checks how a brand decoder's BatterySnapshot is turned into what the program shows: the decoder
 * counter line, names and placeholders, the decoded value table, the vital rows and the battery
 * page. The plain tests build a snapshot by hand and compare exact texts, so they need no runtime.
 * The VehicleRuntimeTest ones select a profile with setProfile, feed or replace decoders in the
 * shared vehicleRuntime and read the result through the current... getters or decodedValues. There
 * runtimeMu is held while a decoder pointer is copied or replaced, and framesMu while the value
 * table is touched.
 */
#include "vehicle/brand_snapshots.h"

#include <gtest/gtest.h>

#include <optional>

#include "common/errorf.h"

#include "link/decoded_values.h"
#include "link/frames_mutex.h"
#include "multibrand/bmw_i3.h"
#include "vehicle/brand_views.h"
#include "vehicle/tests/runtime_fixture.h"
#include "vehicle/vehicle_profile.h"
#include "vehicle/view/brand_battery_model.h"

namespace twk {
namespace {

using multibrand::BatterySnapshot;
using multibrand::IndexedNumber;
using multibrand::NumberValue;
using testing::VehicleRuntimeTest;

// Seconds are counted from one fixed instant, so times compare exactly and a small distinct s
// shows which source a time came from.
TimePoint at(int s) { return TimePoint(std::chrono::seconds(1'700'000'000 + s)); }

// Cell indexes start at 1, because writeBrandDecodedValues gives index 0 no row. Every cell is
// valid, and ids becomes the identifier count as it is, unrelated to n.
BatterySnapshot withCells(int n, int32_t ids) {
  BatterySnapshot s;
  for (int i = 1; i <= n; ++i) s.CellVoltages.push_back(IndexedNumber{i, 3.7, true, "V"});
  s.UniqueCANIDs = ids;
  return s;
}

TEST(DecoderCounterLine, OneLinePerProfileWithIntegerCounts) {
  // A last count of 0 leaves the suffix out, while 5 in the same position adds "pominięto 5" to
  // the otherwise equal line.
  RenaultCaptureCounts renault{1000, 42, 8, 0};
  const struct {
    int profile;
    BatterySnapshot snapshot;
    RenaultCaptureCounts renault;
    std::string line;
  } cases[] = {
      {8, withCells(198, 3), {}, "Porsche Taycan BMS: 198 / 198 grup napięciowych"},
      {7, withCells(32, 5), {}, "Kia EV6 BMS: 32 cel / 5 ID"},
      {6, withCells(96, 7), {}, "BMW i3 SME: 96 cel / 7 ID"},
      {5, withCells(108, 12), {}, "Volkswagen MEB BMS: 108 cel / 12 ID"},
      {4, withCells(96, 1), {}, "Nissan LBC: 96 cel / 1 ID"},
      {3, {}, renault, "Renault: 1000 ramek / 42 ID / TX odczyt: 8"},
      {3, {}, {1000, 42, 8, 5}, "Renault: 1000 ramek / 42 ID / TX odczyt: 8 / pominięto 5"},
      {0, {}, {}, "Tesla BMS: 12345"},
      {2, {}, {}, "Tesla BMS: 12345"},
  };
  for (const auto& c : cases) {
    // The Tesla count 12345 is passed for every profile, so the brand lines also prove that it
    // stays out of them; profiles 0 and 2 are the ones that print it.
    EXPECT_EQ(decoderCounterText(c.profile, c.snapshot, c.renault, 12345), c.line) << c.profile;
  }
}

TEST(BrandSnapshotRules, DataAvailability) {
  BatterySnapshot s;
  EXPECT_FALSE(snapshotHasBatteryData(s));
  // An odometer reading and a VIN describe the car and not its battery, so even as valid values
  // they must not count as battery data.
  s.OdometerKM = NumberValue{1000, true};
  s.VIN.Valid = true;
  EXPECT_FALSE(snapshotHasBatteryData(s));
  BatterySnapshot m;
  // The entry holds a default value that is not valid. Its presence in the map is enough for the
  // snapshot to count as having data.
  m.ManufacturerValues["Hx"] = NumberValue{};
  EXPECT_TRUE(snapshotHasBatteryData(m));
  BatterySnapshot t;
  t.HVIL.Valid = true;
  EXPECT_TRUE(snapshotHasBatteryData(t));
}

TEST(BrandSnapshotRules, PlaceholdersAndNames) {
  const BatterySnapshot r = placeholderSnapshot(multibrand::BrandRenault);
  EXPECT_EQ(r.Model, "Renault Zoe");
  EXPECT_EQ(r.Platform, "profil niedostępny");
  EXPECT_TRUE(r.PassiveOnly);
  const BatterySnapshot p = placeholderSnapshot(multibrand::BrandPorsche);
  EXPECT_EQ(p.Platform, "J1 BMS UDS niedostępny");
  EXPECT_FALSE(p.PassiveOnly);
  BatterySnapshot blank;
  // A model of spaces alone counts as missing, so the name falls back to the one of the profile:
  // "Volkswagen ID" for 5, "Renault Zoe" for 0. A real model such as "ID.4" wins over both.
  blank.Model = "  ";
  EXPECT_EQ(brandDisplayName(5, blank), "Volkswagen ID");
  EXPECT_EQ(brandDisplayName(0, blank), "Renault Zoe");
  blank.Model = "ID.4";
  EXPECT_EQ(brandDisplayName(5, blank), "ID.4");
}

TEST(BrandSnapshotRules, RenaultTexts) {
  EXPECT_EQ(renaultProfileStatusText(0, "", "renault-zoe-discovery-v1", 2),
            "Profil Renault: renault-zoe-discovery-v1 • aktywne zweryfikowane definicje: 2 • tylko RX");
  // With an error text the message replaces the whole status line: neither the profile id "x" nor
  // the count 2 appears in it.
  EXPECT_EQ(renaultProfileStatusText(1, "bad json", "x", 2),
            "Renault profile error — the last successfully validated profile remains active. bad json");
  EXPECT_EQ(renaultDiscoveryInfoText(0, true, 7),
            "Renault Zoe • zweryfikowany profil • odczytane grupy: 7 • LBC: Phase 1 0x21 / Phase 2 UDS 0x22");
  const std::string lines = renaultDiscoveryInfoText(1, false, 0);
  // rfind with start position 0 can match only at the beginning, so this is a prefix test; the
  // next check compares the tail in the same way, leaving the middle of the text free.
  EXPECT_EQ(lines.rfind("Renault Zoe — safe OBD read mode\r\n\r\nThe program records", 0), 0u);
  const std::string last = "\r\nAfter the test use: Sessions / reports → Save session.";
  EXPECT_EQ(lines.substr(lines.size() - last.size()), last);
}

TEST_F(VehicleRuntimeTest, GettersFollowTheEffectiveProfile) {
  // This one reply gives the Leaf decoder battery data and a platform but no cell voltages, which
  // is why data is available below while the counter line still reads 0 cells.
  ASSERT_TRUE(vehicleRuntime.nissanLeaf->ApplyLBC(
      0x01, std::vector<uint8_t>{0x61, 0x01, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0,
                                 0, 0, 0, 0, 0, 0, 0x24, 0x00, 0, 0x09, 0xFB, 0xF1, 0, 0x11, 0x90, 0x22, 0,
                                 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0},
      at(1)));
  setProfile(4);
  const BatterySnapshot s = currentUniversalSnapshot();
  EXPECT_EQ(s.Brand, multibrand::BrandNissan);
  EXPECT_TRUE(currentVehicleDataAvailable());
  EXPECT_TRUE(currentVehicleReportDataAvailable());
  EXPECT_EQ(currentVehicleDisplayName(), "Nissan Leaf");
  EXPECT_EQ(currentVehiclePlatformDisplay(), multibrand::NissanPlatformZE1);
  EXPECT_EQ(currentDecoderCounterText(), "Nissan LBC: 0 cel / 0 ID");
  // Nothing was fed to the Kia decoder, so the Leaf's data must not show through after the switch.
  setProfile(7);
  EXPECT_FALSE(currentVehicleDataAvailable());
  EXPECT_EQ(currentUniversalSnapshot().Brand, multibrand::BrandKiaHyundai);
  EXPECT_EQ(currentVehicleVIN(), "");
  // Profile 0 alone gives the Tesla counter line; with 3 as the second argument the getters have
  // to answer as Renault.
  setProfile(0, 3);
  EXPECT_EQ(currentDecoderCounterText(), "Renault: 0 ramek / 0 ID / TX odczyt: 0");
  EXPECT_EQ(currentUniversalSnapshot().Platform, "Renault Zoe — profil odkrywczy");
  {
    std::unique_lock lock(vehicleRuntime.runtimeMu);
    // The trailing space is deliberate: the snapshot keeps the detected name unchanged, and the
    // platform display trims it.
    vehicleRuntime.zoeDetection = {"Renault Zoe Phase 2 — ZE50 ", now(), multibrand::ZoePhase2};
  }
  EXPECT_EQ(currentUniversalSnapshot().Platform, "Renault Zoe Phase 2 — ZE50 ");
  EXPECT_EQ(currentVehiclePlatformDisplay(), "Renault Zoe Phase 2 — ZE50");
  {
    std::unique_lock lock(vehicleRuntime.runtimeMu);
    // Without a decoder the getter has to fall back to the Renault placeholder instead of
    // following the empty pointer.
    vehicleRuntime.renaultZoe.reset();
  }
  EXPECT_EQ(currentUniversalSnapshot().Platform, "profil niedostępny");
}

TEST_F(VehicleRuntimeTest, ACopiedDecoderOutlivesItsReplacement) {
  std::shared_ptr<multibrand::PorscheTaycanDecoder> held;
  {
    std::shared_lock lock(vehicleRuntime.runtimeMu);
    // Copying the shared_ptr under the shared lock adds an owner, so the decoder stays alive after
    // the runtime's pointer is replaced and can be read without the lock.
    held = vehicleRuntime.porscheTaycan;
  }
  {
    std::unique_lock lock(vehicleRuntime.runtimeMu);
    vehicleRuntime.porscheTaycan = std::make_shared<multibrand::PorscheTaycanDecoder>();
  }
  EXPECT_EQ(held->Snapshot().Brand, multibrand::BrandPorsche);
}

// The drain copies the brand snapshot only when it changed, and again
// whenever the decoded values lost entries (a disconnect replaces them).
TEST_F(VehicleRuntimeTest, TheDrainCopiesTheBrandSnapshotWhenItChangedOrTheValuesWentAway) {
  setProfile(6);
  const auto cell = [] {
    std::lock_guard lock(framesMu);
    const DecodedValue* v = decodedValues.find("Bateria HV", "Napięcie grupy 001");
    // -1.0 stands for a missing row and cannot be confused with the cell voltages used here.
    return v ? v->Value : -1.0;
  };
  const auto sync = [] {
    // The function called next expects its caller to hold framesMu. Both lambdas take the mutex
    // themselves, so the test must not hold it when calling them.
    std::lock_guard lock(framesMu);
    syncRenaultDecodedValuesLocked(at(10));
  };
  ASSERT_TRUE(vehicleRuntime.bmwI3->ApplyCellVoltage(1, 3.71, at(1)));
  sync();
  EXPECT_DOUBLE_EQ(cell(), 3.71);
  const uint64_t revision = currentUniversalSnapshotRevision();
  sync();
  EXPECT_EQ(currentUniversalSnapshotRevision(), revision) << "a copy changes nothing";
  {
    std::lock_guard lock(framesMu);
    // Only the table is emptied and the decoder's revision stays the same, so the next sync has to
    // notice the lost entries by themselves.
    decodedValues.clear();
  }
  sync();
  EXPECT_DOUBLE_EQ(cell(), 3.71) << "copied again into the emptied values";
  ASSERT_TRUE(vehicleRuntime.bmwI3->ApplyCellVoltage(1, 3.72, at(2)));
  EXPECT_NE(currentUniversalSnapshotRevision(), revision);
  sync();
  EXPECT_DOUBLE_EQ(cell(), 3.72);
  // Another decoder of the same make (a fresh runtime) is a change of its own.
  {
    std::unique_lock lock(vehicleRuntime.runtimeMu);
    vehicleRuntime.bmwI3 = std::make_shared<multibrand::BMWi3Decoder>();
  }
  // The table still holds 3.72 from the replaced decoder, so 3.69 can come only from the new one.
  ASSERT_TRUE(vehicleRuntime.bmwI3->ApplyCellVoltage(1, 3.69, at(3)));
  sync();
  EXPECT_DOUBLE_EQ(cell(), 3.69);
  std::lock_guard lock(framesMu);
  // The table is shared by the whole process; emptying it keeps these rows away from later tests.
  decodedValues.clear();
}

TEST(BrandDecodedValues, RowsOfOneSnapshot) {
  BatterySnapshot s;
  s.SOC = NumberValue{81.5, true, "%", "", at(5)};
  s.PackVoltage = NumberValue{356.2, true, "V", "", {}};
  s.SOH = NumberValue{90, false, "%"};
  s.ContactorState = multibrand::IntegerValue{3, true, "", at(6)};
  // Of the four cells only 5 and 150 get rows: index 0 is refused although its value is valid, and
  // 6 because its value is not. The index is padded to three digits, so 5 becomes "005".
  s.CellVoltages = {IndexedNumber{5, 3.71, true, "V", "", at(7)}, IndexedNumber{0, 3.7, true, "V"},
                    IndexedNumber{150, 3.72, true, "V"}, IndexedNumber{6, 3.7, false, "V"}};
  s.Temperatures = {IndexedNumber{2, 21.5, true, "°C"}};
  s.ManufacturerValues["Hx"] = NumberValue{88.1, true, "%"};
  s.ManufacturerValues["Gone"] = NumberValue{1, false};

  DecodedValues table;
  table.set(DecodedValue{"Bateria HV", "Gone", 7, "", at(1)});
  // at(100) is the fallback time. SOC keeps its own at(5), while the pack voltage has no time and
  // takes at(100).
  writeBrandDecodedValues(s, at(100), table);
  const struct {
    const char* name;
    double value;
    const char* unit;
    TimePoint time;
  } rows[] = {
      {"SOC", 81.5, "%", at(5)},
      {"Napięcie pakietu", 356.2, "V", at(100)},
      {"Kod stanu styczników", 3.0, "code", at(6)},
      {"Napięcie grupy 005", 3.71, "V", at(7)},
      {"Napięcie grupy 150", 3.72, "V", at(100)},
      {"Temperatura czujnika 002", 21.5, "°C", at(100)},
      {"Hx", 88.1, "%", at(100)},
      {"Gone", 7, "", at(1)},  // an invalid value leaves its earlier row
  };
  for (const auto& r : rows) {
    const DecodedValue* v = table.find("Bateria HV", r.name);
    ASSERT_NE(v, nullptr) << r.name;
    EXPECT_DOUBLE_EQ(v->Value, r.value) << r.name;
    EXPECT_EQ(v->Unit, r.unit) << r.name;
    EXPECT_EQ(v->Time, r.time) << r.name;
  }
  EXPECT_EQ(table.find("Bateria HV", "SOH"), nullptr);
  EXPECT_EQ(table.find("Bateria HV", "Napięcie grupy 000"), nullptr);
  EXPECT_EQ(table.find("Bateria HV", "Napięcie grupy 006"), nullptr);
  // Seven rows written from the snapshot plus the earlier "Gone" make eight; an equal size shows
  // that nothing else was added.
  EXPECT_EQ(table.size(), std::size(rows));
}

TEST(BrandVitalRows, EmptySnapshotStillGivesTheFixedRows) {
  BatterySnapshot s;
  // The brand is trimmed before it is joined with the model, giving "NISSAN / Nissan Leaf".
  s.Brand = " NISSAN ";
  s.Model = "Nissan Leaf";
  const auto rows = brandVitalItems(s, 4, 0, at(9));
  ASSERT_EQ(rows.size(), 23u);
  EXPECT_EQ(rows[0].Name, "VIN");
  EXPECT_EQ(rows[0].Value, "n/a");
  EXPECT_EQ(rows[1].Value, "NISSAN / Nissan Leaf");
  EXPECT_EQ(rows[2].Value, "n/a");
  EXPECT_EQ(rows[4].Description,
            "SOH / Hx / Capacity Ah są prezentowane z Nissan LBC; brak potwierdzonej wartości pozostaje n/a.");
  EXPECT_EQ(rows[21].Value, "0");
  EXPECT_EQ(rows[22].Value, "0 / 0");
  for (const auto& r : rows) EXPECT_EQ(r.SourceTime, at(9)) << r.Name;
}

TEST(BrandVitalRows, ValuesUnitsSourcesAndManufacturerOrder) {
  BatterySnapshot s;
  s.PackVoltage = NumberValue{356.2, true, "V", "S", at(3)};
  // A blank unit or source counts as none: the value reads "-12.000" without a trailing space, and
  // the description has no " | " part.
  s.PackCurrent = NumberValue{-12, true, "  ", " ", at(4)};
  // Valid but blank text is shown as "n/a", and without a time of its own the row takes the passed
  // at(9).
  s.HVStatus = multibrand::TextValue{"  ", true, "", {}};
  s.ContactorState = multibrand::IntegerValue{3, true, "src", at(5)};
  s.ManufacturerValues["b"] = NumberValue{1, true};
  s.ManufacturerValues["A"] = NumberValue{2, true, "x"};
  // Unlike in the decoded value table, an invalid manufacturer value keeps its row here, shown as
  // "n/a". The three entries follow the 23 fixed rows, hence 26.
  s.ManufacturerValues["a"] = NumberValue{};
  s.ObservedFrames = 1200;
  s.UniqueCANIDs = 4;
  const auto rows = brandVitalItems(s, 8, 1, at(9));
  ASSERT_EQ(rows.size(), 26u);
  EXPECT_EQ(rows[5].Name, "Pack voltage");
  EXPECT_EQ(rows[5].Value, "356.200 V");
  EXPECT_EQ(rows[5].Description, "Universal BatterySnapshot | S");
  EXPECT_EQ(rows[5].SourceTime, at(3));
  EXPECT_EQ(rows[6].Value, "-12.000");
  EXPECT_EQ(rows[6].Description, "Universal BatterySnapshot");
  EXPECT_EQ(rows[4].Description, "SOH comes from the active manufacturer decoder and is not recalculated using the Tesla method.");
  EXPECT_EQ(rows[13].Name, "Isolation");
  EXPECT_EQ(rows[17].Value, "3");
  EXPECT_EQ(rows[17].Description, "Manufacturer code without applying Tesla semantics. | src");
  EXPECT_EQ(rows[18].Value, "n/a");
  EXPECT_EQ(rows[18].SourceTime, at(9));
  // No traffic counts are passed here, so the row uses the snapshot's own 1200 frames and 4
  // identifiers.
  EXPECT_EQ(rows[22].Value, "1200 / 4");
  EXPECT_EQ(rows[23].Name, "A");
  EXPECT_EQ(rows[23].Value, "2.000 x");
  EXPECT_EQ(rows[24].Name, "a");
  EXPECT_EQ(rows[24].Value, "n/a");
  EXPECT_EQ(rows[25].Name, "b");
}

// The row "Frames / unique IDs" shows the battery page's counters: the frames
// the car sent (a make's reader's replies, the BMW's broadcast besides) with
// the program's requests as the TX count alone; the Renault its capture, sent
// frames included. Replies came when the car sent anything, also when every
// request had a one-frame reply.
TEST(BrandVitalRows, FramesAndIdentifiersAreThePagesCounters) {
  BatterySnapshot s;
  // These counts matter only where the decoder listened itself. The BMW adds them to its reader's:
  // 14 + 99 = 113 frames and 1 + 6 = 7 identifiers. The Nissan, without a reader, shows 99 / 6.
  s.ObservedFrames = 99;
  s.UniqueCANIDs = 6;
  const struct {
    int profile;
    // The Renault capture includes the program's own frames, so 9 frames of which 9 were sent mean
    // no reply, while 63 with 9 sent mean the car answered.
    RenaultCaptureCounts renault;
    std::optional<ReaderTraffic> reader;
    const char* row;
    int64_t sent;
    const char* trafficLine;
  } cases[] = {
      {kProfileKiaEV6, {}, ReaderTraffic{1171, 133, 1}, "1171 / 1", 133, "● CAN RX"},
      {kProfileVolkswagenMEB, {}, ReaderTraffic{112, 112, 1}, "112 / 1", 112, "● CAN RX"},
      {kProfilePorscheTaycan, {}, ReaderTraffic{0, 40, 0}, "0 / 0", 40, "● OBD TX — brak odpowiedzi"},
      {kProfileBMWi3, {}, ReaderTraffic{14, 5, 1}, "113 / 7", 5, "● CAN RX"},
      {kProfileRenaultZoe, {63, 3, 9, 0}, std::nullopt, "63 / 3", 9, "● CAN RX"},
      {kProfileRenaultZoe, {9, 0, 9, 0}, std::nullopt, "9 / 0", 9, "● OBD TX — brak odpowiedzi"},
      {kProfileNissanLeaf, {}, std::nullopt, "99 / 6", 0, "● CAN RX"},  // a decoder that listened itself
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.row);
    // The rows receive the counts ready made, whereas the page works them out from the same
    // inputs; comparing both with one result keeps the two displays in agreement.
    const BrandTrafficCounts traffic = brandTrafficCounts(c.profile, s, c.renault, c.reader);
    const auto rows = brandVitalItems(s, c.profile, 0, at(9), traffic);
    EXPECT_EQ(rows[22].Name, "Ramki / unikalne ID");
    EXPECT_EQ(rows[22].Value, c.row);
    BrandBatteryInputs in;
    in.snapshot = s;
    in.profile = c.profile;
    in.renault = c.renault;
    in.reader = c.reader;
    const BrandBatteryPage page = buildBrandBatteryPage(in);
    EXPECT_EQ(page.statusText, fmt::format("Status: odczyt OBD • {} ramek • {} ID • TX read-only: {}", traffic.frames,
                                           traffic.ids, c.sent));
    EXPECT_EQ(page.statusLines[2].text, c.trafficLine);
  }
}

}  // namespace
}  // namespace twk
