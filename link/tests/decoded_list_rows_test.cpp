/*
 * Checks how decoded values become list rows for the live list and the alerts list. The live list
 * tests call updateLiveList repeatedly on one LiveListCache, because the result depends on the
 * rows the cache already holds: it tells which rows were replaced, where new ones begin and
 * whether to rebuild. The alert tests pass in a fixed current time, so ages do not depend on the
 * clock.
 */
#include "link/decoded_list_rows.h"

#include <gtest/gtest.h>

#include "link/tests/test_values.h"

#include "common/time_format.h"

namespace twk {
namespace {

using testing::at;

DecodedValue value(std::string section, std::string name, double v, std::string unit = "V", int ms = 0) {
  return DecodedValue{std::move(section), std::move(name), v, std::move(unit), at(ms)};
}

std::vector<DecodedValue> sorted(std::vector<DecodedValue> v) {
  sortDecodedValues(v);
  return v;
}

// The section is padded to 24 characters and the name to 42. "Napięcie pakietu" has 16 characters
// but 17 bytes in UTF-8, so padding by bytes would leave 25 spaces instead of the 26 expected.
TEST(DecodedRowText, FixedWidthsCountCharacters) {
  const std::string row = decodedRowText(value("Bateria HV", "Napięcie pakietu", 401.25, "V", 5));
  EXPECT_EQ(row, "Bateria HV" + std::string(14, ' ') + "  Napięcie pakietu" + std::string(26, ' ') + "  " +
                     "     401.250 V         " + formatTimeOfDayMillis(at(5)));
}

TEST(LiveList, RowsStayWhereTheyFirstAppeared) {
  LiveListCache cache;
  // The values are given in reverse, and sorting puts the "Alerty / DTC" row first. The first
  // update of an empty cache asks for a rebuild.
  auto first = updateLiveList(cache, sorted({value("Bateria HV", "B", 1), value("Alerty / DTC", "A", 1, "active CAN")}), 0);
  ASSERT_EQ(first.rows.size(), 2u);
  EXPECT_TRUE(first.rebuild);
  EXPECT_EQ(first.rows[0].substr(0, 12), "Alerty / DTC");
  EXPECT_EQ(first.rows[1].substr(0, 10), "Bateria HV");

  // A new value of the first section comes below the existing rows.
  auto second = updateLiveList(
      cache,
      sorted({value("Bateria HV", "B", 1), value("Alerty / DTC", "A", 1, "active CAN"),
              value("Alerty / DTC", "0 first", 1, "active CAN")}),
      0);
  ASSERT_EQ(second.rows.size(), 3u);
  EXPECT_FALSE(second.rebuild);
  EXPECT_TRUE(second.replaced.empty());
  // Rows before this index are unchanged, so a view need only add from here. Sorted order would
  // have put "0 first" above "A", but a known row keeps its index.
  EXPECT_EQ(second.appendFrom, 2u);
  EXPECT_NE(second.rows[2].find("0 first"), std::string::npos);
  EXPECT_EQ(second.rows[0], first.rows[0]);
  EXPECT_EQ(second.rows[1], first.rows[1]);
}

TEST(LiveList, ARowChangesOnlyWithItsValueText) {
  LiveListCache cache;
  const auto before = updateLiveList(cache, {value("S", "a", 1.0, "V", 0), value("S", "b", 2.0, "V", 0)}, 0);
  // a: the same value text at a later time keeps its row, old time included; b changes.
  const auto after = updateLiveList(cache, {value("S", "a", 1.0001, "V", 900), value("S", "b", 3.0, "V", 900)}, 0);
  EXPECT_EQ(after.rows[0], before.rows[0]);
  EXPECT_NE(after.rows[1], before.rows[1]);
  EXPECT_EQ(after.replaced, std::vector<std::size_t>{1});
  EXPECT_NE(after.rows[1].find(formatTimeOfDayMillis(at(900))), std::string::npos);
}

TEST(LiveList, ReplacedValuesLeaveTheirRowsUntilTheCacheIsCleared) {
  LiveListCache cache;
  const auto before = updateLiveList(cache, {value("S", "a", 1), value("S", "b", 2)}, 0);
  // An update without values keeps the old rows and reports no replacement; the text for an empty
  // list appears only after clear().
  const auto empty = updateLiveList(cache, {}, 0);
  EXPECT_EQ(empty.rows, before.rows);
  EXPECT_TRUE(empty.replaced.empty());
  cache.clear();
  const auto fresh = updateLiveList(cache, {}, 1);
  EXPECT_EQ(fresh.rows, std::vector<std::string>{"No decoded signals. Raw CAN recording is still active."});
}

// The placeholder takes index 0. The first of three values therefore replaces row 0 and the other
// two are appended from index 1, without a rebuild.
TEST(LiveList, TheEmptyRowIsReplacedInPlaceByTheFirstValues) {
  LiveListCache cache;
  const auto empty = updateLiveList(cache, {}, 0);
  EXPECT_EQ(empty.rows, std::vector<std::string>{"Brak zdekodowanych sygnałów. Surowy rejestrator CAN nadal działa."});
  const auto filled = updateLiveList(cache, {value("S", "a", 1), value("S", "b", 2), value("S", "c", 3)}, 0);
  EXPECT_FALSE(filled.rebuild);
  EXPECT_EQ(filled.replaced, std::vector<std::size_t>{0});
  EXPECT_EQ(filled.appendFrom, 1u);
  EXPECT_EQ(filled.rows.size(), 3u);
}

// A value must pass three tests at once: alert-like, active and no older than 8 s at a current
// time of 10,000 ms. The last value has a default time, which never counts as fresh. The result
// keeps the order of the input.
TEST(FreshActiveAlerts, LooksLikeAnAlertIsActiveAndIsFresh) {
  const TimePoint now = at(10'000);
  const std::vector<DecodedValue> values = {
      value("Alerty / DTC", "BMS_a001", 1, "active CAN", 9'000),   // listed
      value("Alerty / DTC", "BMS_a002", 1, "active CAN", 1'000),   // 9 s old: stale
      value("Alerty / DTC", "BMS_a003", 0, "bool", 9'000),         // inactive flag
      value("Bateria HV", "Napięcie", 400, "V", 9'000),            // not an alert
      value("Moje", "Fault lamp", 0.6, "flag", 9'500),             // listed: the name says fault
      DecodedValue{"Alerty / DTC", "no time", 1, "active CAN", TimePoint{}},
  };
  const auto alerts = collectFreshActiveAlertsAt(values, std::chrono::seconds(8), now);
  std::vector<std::string> names;
  for (const auto& a : alerts) names.push_back(a.Name);
  EXPECT_EQ(names, (std::vector<std::string>{"BMS_a001", "Fault lamp"}));
}

// The flag changes both the age limit and the empty text. An alert 6 s old is listed with true and
// is already too old with false.
TEST(AlertsList, FreshnessWindowAndEmptyTextsFollowTheWorkspace) {
  const TimePoint now = at(10'000);
  const std::vector<DecodedValue> sixSecondsOld = {value("Alerty / DTC", "BMS_a017", 1, "active CAN", 4'000)};
  EXPECT_EQ(alertsListRows(sixSecondsOld, true, 0, now).size(), 1u);
  EXPECT_NE(alertsListRows(sixSecondsOld, true, 0, now)[0].find("BMS_a017"), std::string::npos);
  EXPECT_EQ(alertsListRows(sixSecondsOld, false, 0, now),
            std::vector<std::string>{"Brak aktywnych alertów lub brak definicji alertów w signal_map.json."});
  EXPECT_EQ(alertsListRows({}, true, 4, now),
            std::vector<std::string>{"V aktuálně přijatých maticích CAN nejsou aktivní servisní výstrahy."});
  // Language 4 has a Czech empty text only with the flag true. With false it gets the Polish one,
  // while language 2 still gets German.
  EXPECT_EQ(alertsListRows({}, false, 4, now),
            std::vector<std::string>{"Brak aktywnych alertów lub brak definicji alertów w signal_map.json."});
  EXPECT_EQ(alertsListRows({}, false, 2, now),
            std::vector<std::string>{"Keine aktiven Warnungen oder keine Warnungsdefinitionen in signal_map.json."});
}

}  // namespace
}  // namespace twk
