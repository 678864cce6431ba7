// What the Tesla battery page shows for the states a technician meets.
#include <gtest/gtest.h>

#include "services/language.h"
#include "tesla/battery_page_model.h"
#include "testsupport/tesla_rig.h"

namespace twk {
namespace {

using testing::rigTime;

// A connected 3/Y car whose groups all read the same, so a test changes just the groups it is
// about. Frame counters and the request flag keep their defaults; a test of the status sentence
// sets them itself.
TeslaBatteryInputs connectedWith(int groups, double volts) {
  TeslaBatteryInputs in;
  in.connected = true;
  in.now = rigTime();
  in.modelLabel = in.emptyModelLabel = "Tesla Model 3";
  in.bms.groupCount = groups;
  for (int i = 0; i < groups; ++i) in.bms.voltages[static_cast<std::size_t>(i)] = volts;
  in.bms.platform = "3Y";
  return in;
}

// uiLanguage is shared by the whole process, so each test sets it and puts it back. It chooses the
// wording of the badge, while the status sentences follow in.language. A page can therefore mix
// the two, as the simulator test does with "96 groups" beside a Polish status.
class BatteryPageModel : public ::testing::Test {
 protected:
  void SetUp() override { uiLanguage.store(1); }
  void TearDown() override { uiLanguage.store(saved_); }
  // Read while the fixture is constructed, which is before SetUp stores 1, so it holds the value
  // from before the test.
  int saved_ = uiLanguage.load();
};

TEST_F(BatteryPageModel, NothingConnected) {
  TeslaBatteryInputs in;
  in.now = rigTime();
  in.modelLabel = "Tesla 3/Y";
  in.bms.voltages[0] = 3.9;  // ignored while not connected
  const TeslaBatteryPage p = buildTeslaBatteryPage(in);
  EXPECT_EQ(p.tileCount, 96);
  EXPECT_EQ(p.tiles[0].text, "1\r\n—");
  EXPECT_EQ(p.tiles[95].text, "96\r\n—");
  for (int i = 0; i < 96; ++i) EXPECT_EQ(p.tiles[static_cast<std::size_t>(i)].state, 0);
  EXPECT_EQ(p.cardValues, (std::array<std::string, 8>{"◯ —", "— V", "— A", "— kW", "— V", "— V", "— V", "— °C"}));
  EXPECT_EQ(p.lines[0].state, 3);
  EXPECT_EQ(p.lines[0].text, "● Rozłączono");
  EXPECT_EQ(p.lines[1].state, 0);
  EXPECT_EQ(p.lines[2].text, "● CAN nieaktywny");
  EXPECT_EQ(p.statusText, "Status: Oczekiwanie na połączenie");
  EXPECT_EQ(p.badge.value_or(""), "Tesla 3/Y");
  EXPECT_FALSE(p.newCellCount);
}

TEST_F(BatteryPageModel, A108GroupPackRelaysTheGridAndShowsEveryGroup) {
  TeslaBatteryInputs in = connectedWith(108, 3.9);
  in.bms.voltages[40] = 3.85;  // the weak group
  in.language = 1;
  const TeslaBatteryPage p = buildTeslaBatteryPage(in);
  EXPECT_EQ(p.newCellCount.value_or(0), 108);
  EXPECT_EQ(p.tileCount, 108);
  EXPECT_EQ(p.badge.value_or(""), "Tesla Model 3 • 108 groups");
  EXPECT_EQ(p.validGroups, 108);
  EXPECT_EQ(p.tiles[40].text, "41\r\n3.850");
  EXPECT_EQ(p.tiles[40].state, 3);  // lowest, spread 50 mV
  EXPECT_EQ(p.tiles[0].state, 1);
  EXPECT_EQ(p.minCaption, "Min  #41");
  // The other 107 groups share the highest voltage; the first of them is named.
  EXPECT_EQ(p.maxCaption, "Max  #1");
  EXPECT_EQ(p.cardValues[4], "3.850 V");
  EXPECT_EQ(p.cardValues[6], "0.050 V");
  EXPECT_EQ(p.dashDelta, "DELTA: 50 mV");
  EXPECT_EQ(p.statusText, "Status: BMS ready • 108 groups detected");
  EXPECT_EQ(p.lines[0].text, "● Connected");
}

TEST_F(BatteryPageModel, TileStatesAndTheFirstLowestGroup) {
  TeslaBatteryInputs in = connectedWith(96, 3.9);
  in.cellCount = 96;
  in.bms.voltages[3] = 3.92;  // +20 mV over the rest: warning
  in.bms.voltages[5] = 3.94;            // +40 mV: error
  const TeslaBatteryPage p = buildTeslaBatteryPage(in);
  EXPECT_EQ(p.tiles[3].state, 2);
  EXPECT_EQ(p.tiles[5].state, 3);
  // Tiles 0 and 1 both hold 3.9 V, but only the first lowest group is judged by the spread: 3.94 -
  // 3.90 = 40 mV gives state 3, while tile 1 keeps state 1.
  EXPECT_EQ(p.tiles[0].state, 3) << "the first of the lowest groups, spread 40 mV";
  EXPECT_EQ(p.tiles[1].state, 1);

  TeslaBatteryInputs equal = connectedWith(96, 3.9);
  const TeslaBatteryPage q = buildTeslaBatteryPage(equal);
  EXPECT_EQ(q.tiles[0].state, 2) << "all equal: the lowest is a warning";
  EXPECT_EQ(q.tiles[1].state, 1);
  EXPECT_EQ(q.minCaption, "Min  #1");

  TeslaBatteryInputs low = connectedWith(96, 3.9);
  low.bms.voltages[7] = 1.8;
  EXPECT_EQ(buildTeslaBatteryPage(low).tiles[7].state, 3);
}

// One combination of sources for the pack voltage: a valid BMS value wins, then the sum of a
// complete grid, then a dash. The current has no second source, so it follows havePackVA alone.
struct PackCase {
  const char* name;
  bool havePackVA;
  double packVoltage;
  bool gap;  // one shown group without a value
  const char* volts;
  const char* amps;
};

TEST_F(BatteryPageModel, PackVoltageOnlyFromAValidValueOrACompleteGrid) {
  // A complete grid gives 96 × 3.9 V = 374.4 V. With one group missing the sum would be 370.5 V,
  // too low for the pack, so a dash appears instead. The 999 would show at once if the flag were
  // ignored.
  const PackCase cases[] = {
      {"BMS value", true, 375.2, false, "375.2 V", "-12.3 A"},
      {"BMS value, grid incomplete", true, 375.2, true, "375.2 V", "-12.3 A"},
      {"no BMS value, complete grid", false, 999, false, "374.4 V", "— A"},
      {"no BMS value, incomplete grid", false, 999, true, "— V", "— A"},
      {"BMS value of zero, complete grid", true, 0, false, "374.4 V", "-12.3 A"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    TeslaBatteryInputs in = connectedWith(96, 3.9);
    in.bms.havePackVA = c.havePackVA;
    in.bms.packVoltage = c.packVoltage;
    in.bms.packCurrent = -12.3;
    if (c.gap) in.bms.voltages[10] = 0;
    const TeslaBatteryPage p = buildTeslaBatteryPage(in);
    EXPECT_EQ(p.cardValues[1], c.volts);
    EXPECT_EQ(p.cardValues[2], c.amps);
  }
}

// One set of inputs passes through the stages in turn, each step changing a single input and
// keeping the earlier ones, so the steps cannot be reordered freely.
TEST_F(BatteryPageModel, StatusSentences) {
  TeslaBatteryInputs in = connectedWith(0, 0);
  in.bms.frameCount = 10;
  in.bms.lastKnownFrame = rigTime() - std::chrono::seconds(1);
  EXPECT_EQ(buildTeslaBatteryPage(in).statusText, "Status: Brak danych BMS") << "no 0x333 ever";
  in.rx333 = 3;
  EXPECT_EQ(buildTeslaBatteryPage(in).statusText, "Status: BMS wykryty");
  in.requestActive = true;
  EXPECT_EQ(buildTeslaBatteryPage(in).statusText, "Status: Oczekiwanie na napięcia");
  in.language = 2;
  EXPECT_EQ(buildTeslaBatteryPage(in).statusText, "Status: Warte auf Spannungen");
}

TEST_F(BatteryPageModel, LegacySXAlwaysShows96Groups) {
  TeslaBatteryInputs in = connectedWith(96, 3.9);
  in.bms.platform = "SX";
  // The platform overrules both the 111 reported groups and the 108 tiles in place; newCellCount
  // is filled because the grid has to shrink to 96.
  in.bms.groupCount = 111;
  in.cellCount = 108;
  const TeslaBatteryPage p = buildTeslaBatteryPage(in);
  EXPECT_EQ(p.newCellCount.value_or(0), 96);
  EXPECT_EQ(p.tileCount, 96);
}

TEST_F(BatteryPageModel, SimulatorAnimates96GroupsWithOneWeakGroup) {
  TeslaBatteryInputs in;
  in.simulator = true;
  in.cellCount = 108;
  in.now = rigTime() + std::chrono::seconds(10) + std::chrono::milliseconds(250);  // weak group 3 (second 20 → 4)
  // With an empty model label the badge falls back to emptyModelLabel.
  in.modelLabel = "";
  in.emptyModelLabel = "Tesla 3/Y";
  const TeslaBatteryPage p = buildTeslaBatteryPage(in);
  EXPECT_EQ(p.newCellCount.value_or(0), 96);
  EXPECT_EQ(p.badge.value_or(""), "Tesla 3/Y • 96 groups");
  EXPECT_EQ(p.validGroups, 96);
  EXPECT_EQ(p.cardValues[0], "◉ 82.0%");
  EXPECT_EQ(p.cardValues[2], "-12.4 A");
  EXPECT_EQ(p.cardValues[7], "26.4 °C");
  EXPECT_EQ(p.statusText, "Status: Symulator aktywny");
  EXPECT_EQ(p.lines[0].state, 1);
  const auto v = simulatedGroupVoltages(in.now);
  const auto secs = std::chrono::duration_cast<std::chrono::seconds>(in.now.time_since_epoch()).count();
  // The weak group moves on every 5 seconds through the first twelve indexes: second 47 of a
  // minute gives 47 / 5 = 9. Deriving it from in.now keeps the test independent of the second
  // rigTime() falls on.
  const int weak = static_cast<int>(secs % 60 / 5);
  // 0.25 is the fraction of the second in in.now. The wave swings 8 mV around 4.035 V, shifted by
  // 0.41 for each group, and the weak group lies 12 mV below it.
  EXPECT_NEAR(v[static_cast<std::size_t>(weak)], 4.035 + 0.008 * std::sin(6.28 * 0.25 + 0.41 * weak) - 0.012, 1e-12);
  EXPECT_GE(p.tiles[static_cast<std::size_t>(weak)].state, 2) << "the weak group stands out";
}

}  // namespace
}  // namespace twk
