/*
 * Checks the battery page of the non-Tesla makes as a pure result: each test fills a
 * BrandBatteryInputs, calls buildBrandBatteryPage and compares the texts and states it returns,
 * with no window or connection. The group tests go from the accepted voltages to the tile states
 * and the spread; the later ones cover the cards, the status lines and the frame counters, whose
 * source depends on the profile. Most expected texts are Polish because language is left at its
 * default.
 */
#include "vehicle/view/brand_battery_model.h"

#include <gtest/gtest.h>

namespace twk {
namespace {

using multibrand::IndexedNumber;
using multibrand::NumberValue;

// Entries keep the given order and a repeated group is not merged, so a test can pass two values
// for one group. Each is marked valid; an invalid one has to be added by hand.
BrandBatteryInputs withGroups(int profile, std::vector<std::pair<int, double>> groups) {
  BrandBatteryInputs in;
  in.profile = profile;
  for (auto [g, v] : groups) in.snapshot.CellVoltages.push_back(IndexedNumber{g, v, true, "V"});
  return in;
}

TEST(BrandBatteryPage, NoAcceptedGroupShowsNoTiles) {
  // One entry for each ground of refusal: 0.99 V and 5.51 V lie outside the accepted 1.0 to 5.5 V,
  // and group 199 is past the last tile, 198. The entry added next has a good voltage but is not
  // valid.
  BrandBatteryInputs in = withGroups(4, {{1, 0.99}, {2, 5.51}, {199, 3.7}});
  in.snapshot.CellVoltages.push_back(IndexedNumber{3, 3.7, false, "V"});
  const BrandBatteryPage p = buildBrandBatteryPage(in);
  EXPECT_EQ(p.count, 0);
  EXPECT_EQ(p.tiles[0].text, "1\r\n—");
  EXPECT_EQ(p.tiles[197].text, "198\r\n—");
  for (const auto& t : p.tiles) EXPECT_EQ(t.state, 0);
  EXPECT_EQ(p.cardValues[4], "— V");
  EXPECT_EQ(p.cardValues[6], "— V");
  EXPECT_EQ(p.dashDelta, "DELTA: —");
  EXPECT_EQ(p.badge, "Nissan Leaf • odczyt OBD");
  EXPECT_EQ(p.overlay, "Nissan Leaf LBC • 0x79B → 0x7BB • odczyt 0x21 tylko do odczytu • cele: 4");
}

TEST(BrandBatteryPage, TileStatesByDeviationAndTheWeakestGroup) {
  // Groups 1, 2 and 5; the others up to count show no data.
  const BrandBatteryPage p = buildBrandBatteryPage(withGroups(8, {{1, 3.700}, {2, 3.730}, {5, 3.700}, {5, 3.760}}));
  // The count is the highest accepted group number, not the number of groups with data: 1, 2 and 5
  // give 5, and tiles 3 and 4 stay without a value.
  EXPECT_EQ(p.count, 5);
  EXPECT_EQ(p.tiles[2].state, 0);
  EXPECT_EQ(p.tiles[3].text, "4\r\n—");
  EXPECT_EQ(p.tiles[4].text, "5\r\n3.760");  // the later entry of a group wins
  // average 3.730: group 1 deviates 0.030 (not yet 3) and is the weakest with spread 0.060: 3
  EXPECT_EQ(p.tiles[0].state, 3);
  EXPECT_EQ(p.tiles[1].state, 1);
  EXPECT_EQ(p.tiles[4].state, 2);  // deviates exactly 0.030: not yet 3
  EXPECT_EQ(p.minCaption, "Min  #1");
  EXPECT_EQ(p.maxCaption, "Max  #5");
  EXPECT_EQ(p.cardValues[6], "0.060 V");
  EXPECT_EQ(p.dashDelta, "DELTA: 60 mV");
  EXPECT_EQ(p.title, "Bateria HV — Porsche Taycan / J1");
  EXPECT_EQ(p.badge, "Porsche Taycan / J1 • 5 grup");
}

// A tile is 1 up to a deviation of 0.015 V from the average, 2 up to 0.030 V and 3 beyond it. The
// weakest group is also judged by the spread: 2 at 0.020 V, 3 at 0.030 V. In the third row the
// average is 3.710, so group 3 deviates by 0.020 and gets 2, while group 2, equal to the minimum
// but not first, stays at 1.
TEST(BrandBatteryPage, LimitsOfTheRules) {
  const struct {
    std::vector<std::pair<int, double>> groups;
    std::vector<int> states;
  } cases[] = {
      {{{1, 1.0}, {2, 5.5}}, {3, 3}},                          // accepted at the window's ends, out of 2..4.5 V
      {{{1, 3.700}, {2, 3.720}}, {2, 1}},                       // spread 0.020: weakest 2; deviation 0.010: 1
      {{{1, 3.700}, {2, 3.700}, {3, 3.730}}, {3, 1, 2}},        // equal lowest: the first is the minimum
      {{{1, 3.700}, {2, 3.715}, {3, 3.730}, {4, 3.715}}, {3, 1, 1, 1}},  // exactly 0.015 is still 1
  };
  for (const auto& c : cases) {
    const BrandBatteryPage p = buildBrandBatteryPage(withGroups(6, c.groups));
    for (std::size_t i = 0; i < c.states.size(); ++i) EXPECT_EQ(p.tiles[i].state, c.states[i]) << "tile " << i;
  }
}

TEST(BrandBatteryPage, CardsStatusLinesAndCounters) {
  BrandBatteryInputs in;
  in.profile = 3;
  in.language = 1;
  in.snapshot.MaxTemperature = NumberValue{31.26, true, "°C"};
  in.snapshot.SOC = NumberValue{64.45, true, "%"};
  // The last two numbers come out in the status text as the read-only TX count 6 and LIMIT +12.
  // Requests sent with no frame received give the "no response" line in state 2.
  in.renault = {0, 0, 6, 12};
  in.renaultProfileError = "broken";
  in.zoePlatformLabel = "Renault Zoe Phase 2";
  in.reportDataAvailable = true;
  const BrandBatteryPage p = buildBrandBatteryPage(in);
  EXPECT_EQ(p.cardValues[7], "31.3 °C");
  EXPECT_EQ(p.cardValues[0], "◉ 64.5%");
  EXPECT_EQ(p.dashSOC, "SOC: 64.5%");
  EXPECT_EQ(p.cardValues[1], "— V");
  EXPECT_EQ(p.statusLines[0].text, "● Disconnected");
  EXPECT_EQ(p.statusLines[0].state, 3);
  EXPECT_EQ(p.statusLines[1].state, 0);
  EXPECT_EQ(p.statusLines[2].text, "● OBD TX — no response");
  EXPECT_EQ(p.statusLines[2].state, 2);
  EXPECT_EQ(p.statusText, "Status: OBD read mode • 0 frames • 0 IDs • read-only TX: 6 • LIMIT +12 • PROFILE ERROR");
  EXPECT_EQ(p.title, "HV Battery — Renault Zoe Phase 2");
  EXPECT_TRUE(p.reportEnabled);

  // No reader traffic is set here, so the 40 frames and the 1 ID come from the snapshot. The
  // Renault profile error must stay out of the text for any profile but Renault's.
  BrandBatteryInputs vw;
  vw.profile = 5;
  vw.connected = true;
  vw.dataAvailable = true;
  vw.snapshot.ObservedFrames = 40;
  vw.snapshot.UniqueCANIDs = 1;
  vw.renaultProfileError = "never shown here";
  const BrandBatteryPage q = buildBrandBatteryPage(vw);
  EXPECT_EQ(q.statusLines[0].text, "● Połączono");
  EXPECT_EQ(q.statusLines[1].text, "● Dane zweryfikowane");
  EXPECT_EQ(q.statusLines[2].text, "● CAN RX");
  EXPECT_EQ(q.statusText, "Status: odczyt OBD • 40 ramek • 1 ID • TX read-only: 0");
  EXPECT_EQ(q.cardValues[7], "— °C");
}

// A make whose reader asks: its replies are the frames, its requests the sent
// ones alone, the identifiers its replies came on the IDs; the BMW's broadcast
// frames and their identifiers count too.
TEST(BrandBatteryPage, TheReadersTrafficLine) {
  // The line depends on the reader's counts: a reply gives state 1, requests without a reply state
  // 2, and neither of them state 3.
  const struct {
    int profile;
    int64_t received, sent;
    int32_t ids;
    const char* line;
    int state;
    const char* status;
  } cases[] = {
      {4, 0, 0, 0, "● CAN nieaktywny", 3, "Status: odczyt OBD • 0 ramek • 0 ID • TX read-only: 0"},
      {4, 0, 5, 0, "● OBD TX — brak odpowiedzi", 2, "Status: odczyt OBD • 0 ramek • 0 ID • TX read-only: 5"},
      {4, 14, 5, 1, "● CAN RX", 1, "Status: odczyt OBD • 14 ramek • 1 ID • TX read-only: 5"},
      {7, 1171, 133, 2, "● CAN RX", 1, "Status: odczyt OBD • 1171 ramek • 2 ID • TX read-only: 133"},
      {6, 14, 5, 1, "● CAN RX", 1, "Status: odczyt OBD • 113 ramek • 7 ID • TX read-only: 5"},
  };
  for (const auto& c : cases) {
    BrandBatteryInputs in;
    in.profile = c.profile;
    // What a decoder observed: only the BMW's broadcast frames count.
    in.snapshot.ObservedFrames = 99;
    // The BMW row adds these to its reader's counts, 99 + 14 = 113 frames and 6 + 1 = 7 IDs; the
    // Nissan row with the same traffic stays at 14 and 1.
    in.snapshot.UniqueCANIDs = 6;
    in.reader = BrandBatteryInputs::ReaderTraffic{c.received, c.sent, c.ids};
    const BrandBatteryPage p = buildBrandBatteryPage(in);
    EXPECT_EQ(p.statusLines[2].text, c.line);
    EXPECT_EQ(p.statusLines[2].state, c.state);
    EXPECT_EQ(p.statusText, c.status);
  }
}

// The noun follows the number and the language: language 4 has separate forms for 1, 3 and 5, so
// one plural would not do.
TEST(BrandBatteryPage, GroupCountTexts) {
  EXPECT_EQ(groupsCountText(1, 0), "1 grupa");
  EXPECT_EQ(groupsCountText(96, 0), "96 grup");
  EXPECT_EQ(groupsCountText(96, 1), "96 groups");
  EXPECT_EQ(groupsCountText(3, 4), "3 skupiny");
  EXPECT_EQ(groupsCountText(5, 4), "5 skupin");
  EXPECT_EQ(groupsCountText(1, 4), "1 skupina");
}

}  // namespace
}  // namespace twk
