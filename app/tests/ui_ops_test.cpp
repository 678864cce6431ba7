/*
 * Runs the helpers that the window uses on its controls against a fake window system, which keeps
 * the controls and records the calls made to it. The tests can therefore check how often a control
 * was touched as well as what it shows in the end. A fake must be in place before the first
 * control is created, and it starts each test with its own controls and counters. Handle 0 stands
 * for no control, and the helpers must accept it. The globals uiLanguage and mainWindow are not
 * part of the fake, so the tests that set them leave them at 0.
 */
#include "app/ui_ops.h"

#include <gtest/gtest.h>

#include <array>
#include <filesystem>
#include <vector>

#include "app/controls.h"
#include "app/main_window.h"
#include "services/language.h"
#include "testsupport/fake_window_system.h"
#include "testsupport/temp_dir.h"

namespace twk {
namespace {

using testing::ScopedFakeWindowSystem;

TEST(UiOps, VitalsColumnWidths) {
  // The name takes 28 % and the value 20 %, both rounded down, and the description the rest less
  // 8: for 1333 that is 373, 266 and 1333 - 373 - 266 - 8 = 686. A list narrower than 600 is laid
  // out as if it were 600 wide, so 500 gives the same widths as 600.
  const std::pair<int, VitalsColumnWidths> cases[] = {
      {500, {168, 120, 304}}, {600, {168, 120, 304}}, {1000, {280, 200, 512}}, {1333, {373, 266, 686}}};
  for (const auto& [width, want] : cases) {
    const auto got = vitalsColumnWidths(width);
    EXPECT_EQ(got.name, want.name) << width;
    EXPECT_EQ(got.value, want.value) << width;
    EXPECT_EQ(got.description, want.description) << width;
  }
}

TEST(UiOps, VitalsColumnsAreTitledInTheLanguageAndCzechUsesEnglish) {
  ScopedFakeWindowSystem ws;
  const Handle list = ws.fake.createWindow(0, "SysListView32", "", 0, 0, 0, 0, 0, 0, 0);
  uiLanguage = 4;
  vitalsConfigureColumns(list, 1000, true);
  ASSERT_EQ(ws.fake.columns.size(), 3u);
  EXPECT_EQ(ws.fake.columns[0].title, "Parameter");
  EXPECT_EQ(ws.fake.columns[1].title, "Value");
  EXPECT_EQ(ws.fake.columns[2].title, "Description");
  EXPECT_EQ(ws.fake.columns[2].width, 512);
  EXPECT_TRUE(ws.fake.columns[0].insert);
  uiLanguage = 0;
  // With false the existing columns are changed and none is inserted, as after a resize or a
  // language switch.
  vitalsConfigureColumns(list, 500, false);
  // The fake records every column call in order, so 3 is the first column of the second call, not
  // a fourth column.
  EXPECT_EQ(ws.fake.columns[3].title, "Parametr");
  EXPECT_EQ(ws.fake.columns[4].title, "Wartość");
  EXPECT_FALSE(ws.fake.columns[3].insert);
}

TEST(UiOps, VitalsRowsFillThreeColumnsAndNothingHappensForNoList) {
  ScopedFakeWindowSystem ws;
  const Handle list = ws.fake.createWindow(0, "SysListView32", "", 0, 0, 0, 0, 0, 0, 0);
  vitalsAddRow(list, 0, "VIN", "5YJ3", "Numer VIN");
  vitalsAddRow(list, 1, "SOC", "80 %", "Stan naładowania");
  // Without a list the row is dropped, so the count below stays at two.
  vitalsAddRow(0, 2, "x", "y", "z");
  ASSERT_EQ(ws.fake.listViewRows.size(), 2u);
  EXPECT_EQ(ws.fake.listViewRows[1], (std::vector<std::string>{"SOC", "80 %", "Stan naładowania"}));
  vitalsConfigureColumns(0, 800, true);
  EXPECT_TRUE(ws.fake.columns.empty());
}

// Every rewrite repaints a control: the window thread makes only changes.
TEST(UiOps, TextsAndPlacesAreRewrittenOnlyWhenTheyChange) {
  ScopedFakeWindowSystem ws;
  const Handle label = ws.fake.createWindow(0, "STATIC", "SOC 64.5 %", 0, 10, 20, 100, 30, 0, 0);
  setText(label, "SOC 64.5 %");
  move(label, 10, 20, 100, 30);
  // The text and place equal those the control was created with, so nothing may reach the window
  // system.
  EXPECT_EQ(ws.fake.textWrites, 0);
  EXPECT_EQ(ws.fake.moves, 0);
  setText(label, "SOC 64.6 %");
  // An empty text and, below, a place of all zeros are real changes and must not be taken for
  // "nothing to do".
  setText(label, "");
  move(label, 10, 20, 100, 31);
  move(label, 0, 0, 0, 0);
  EXPECT_EQ(ws.fake.textWrites, 2);
  EXPECT_EQ(ws.fake.moves, 2);
  EXPECT_EQ(ws.fake.windows[label].text, "");
  EXPECT_EQ(ws.fake.windows[label].width, 0);
}

// A combo box is given its dropped list's height and keeps its closed one:
// placing it again as before moves nothing, a new place or list height does.
TEST(UiOps, AControlThatKeepsItsOwnHeightIsMovedOnlyForANewPlace) {
  ScopedFakeWindowSystem ws;
  const Handle combo = ws.fake.createWindow(0, "ComboBox", "", 0, 0, 0, 0, 0, 0, 0);
  // The fake holds this control at a height of 20 whatever it is asked for. Its real height
  // therefore never equals the 160 requested, and comparing the two alone would move it every
  // time.
  ws.fake.keptHeights[combo] = 20;
  move(combo, 420, 140, 220, 160);
  move(combo, 420, 140, 220, 160);
  EXPECT_EQ(ws.fake.moves, 1);
  // Only the list height differs. The closed control looks the same, yet the call must go through
  // or the dropped list would keep its old size.
  move(combo, 420, 140, 220, 180);
  move(combo, 430, 140, 220, 180);
  EXPECT_EQ(ws.fake.moves, 3);
  ws.fake.windows[combo].x = 0;  // moved by someone else
  // The request repeats the last one, but the control is no longer there: the real place has to be
  // compared as well as the last request.
  move(combo, 430, 140, 220, 180);
  EXPECT_EQ(ws.fake.moves, 4);
  EXPECT_EQ(ws.fake.windows[combo].x, 430);
}

TEST(UiOps, VitalsRowsKeepTheirPlaceAndOnlyChangedCellsAreRewritten) {
  ScopedFakeWindowSystem ws;
  const Handle list = ws.fake.createWindow(0, "SysListView32", "", 0, 0, 0, 0, 0, 0, 0);
  const auto show = [&](const std::vector<std::array<const char*, 3>>& rows) {
    // Rows are written from the top, and an index just past the last row adds one. vitalsKeepRows
    // then cuts off what is left over from a longer list.
    for (std::size_t i = 0; i < rows.size(); ++i) vitalsSetRow(list, static_cast<int>(i), rows[i][0], rows[i][1], rows[i][2]);
    vitalsKeepRows(list, static_cast<int>(rows.size()));
  };
  show({{"VIN", "5YJ3", "Numer VIN"}, {"SOC", "80 %", "Stan"}, {"Gear", "n/a", "Bieg"}});
  EXPECT_EQ(vitalsRowCount(list), 3);
  // The counter runs on from the first filling, so the next check takes the difference.
  const int writes = ws.fake.listViewTextWrites;
  show({{"VIN", "5YJ3", "Numer VIN"}, {"SOC", "81 %", "Stan"}});
  EXPECT_EQ(ws.fake.listViewTextWrites - writes, 1) << "only the changed value";
  ASSERT_EQ(vitalsRowCount(list), 2);
  EXPECT_EQ(ws.fake.listViewRows[1], (std::vector<std::string>{"SOC", "81 %", "Stan"}));
  show({{"VIN", "5YJ3", "VIN number"}, {"SOC", "81 %", "State"}, {"Gear", "P", "Gear"}});
  EXPECT_EQ(ws.fake.listViewRows[2], (std::vector<std::string>{"Gear", "P", "Gear"}));
  EXPECT_EQ(ws.fake.listViewRows[0][2], "VIN number");
  // No row is written here; keeping 0 rows empties the list.
  show({});
  EXPECT_EQ(vitalsRowCount(list), 0);
}

TEST(UiOps, ComboSelectedTextFallsBackToTheFirstText) {
  ScopedFakeWindowSystem ws;
  const Handle combo = ws.fake.createWindow(0, "COMBOBOX", "", 0, 0, 0, 0, 0, 0, 0);
  const std::vector<std::string> rates = {"125000", "250000", "500000", "1000000"};
  // -1 means no selection, and 4 is the first index past the four rates. Both must give the first
  // rate and not read outside the list.
  const std::pair<int, std::string> cases[] = {{-1, "125000"}, {2, "500000"}, {3, "1000000"}, {4, "125000"}, {99, "125000"}};
  for (const auto& [sel, want] : cases) {
    ws.fake.windows[combo].selection = sel;
    EXPECT_EQ(comboSelectedText(combo, rates), want) << sel;
  }
}

TEST(UiOps, GetTextOfAnEmptyFieldMakesNoSecondCall) {
  ScopedFakeWindowSystem ws;
  const Handle edit = ws.fake.createWindow(0, "EDIT", "", 0, 0, 0, 0, 0, 0, 0);
  EXPECT_EQ(getText(edit), "");
  EXPECT_EQ(ws.fake.textLengthCalls, 1);
  // A length of 0 already settles the answer, so the text itself is not fetched.
  EXPECT_EQ(ws.fake.textCalls, 0);
  setText(edit, "0x7bb");
  EXPECT_EQ(getText(edit), "0x7bb");
  EXPECT_EQ(getText(0), "");
}

TEST(UiOps, MessageBoxesAreOwnedByTheMainWindowAndYesNoAddsTheButtons) {
  ScopedFakeWindowSystem ws;
  // Any value that is not 0 will do, as it is only compared with the recorded owner. It is cleared
  // at the end so that later tests do not inherit it.
  mainWindow = 0x777;
  showMessage("Brak połączenia", "Najpierw połącz urządzenie", 48);
  // 6 is the answer for Yes and 7 the one for No.
  ws.fake.messageBoxAnswer = 6;
  EXPECT_TRUE(askYesNo("Pytanie", "Czy?", 32));
  ws.fake.messageBoxAnswer = 7;
  EXPECT_FALSE(askYesNo("Pytanie", "Czy?", 32));
  ASSERT_EQ(ws.fake.messageBoxes.size(), 3u);
  EXPECT_EQ(ws.fake.messageBoxes[0].owner, 0x777u);
  EXPECT_EQ(ws.fake.messageBoxes[0].title, "Brak połączenia");
  EXPECT_EQ(ws.fake.messageBoxes[0].text, "Najpierw połącz urządzenie");
  EXPECT_EQ(ws.fake.messageBoxes[0].flags, 48u);
  // The button flag 4 is added to the caller's 32, giving 36, while showMessage above passes its
  // 48 on unchanged.
  EXPECT_EQ(ws.fake.messageBoxes[1].flags, 32u | 4u);
  mainWindow = 0;
}

TEST(UiOps, OpenFolderCreatesAMissingFolderFirst) {
  ScopedFakeWindowSystem ws;
  testing::TempDir tmp("open_folder");
  // Two levels are missing, so the parent has to be created too.
  const auto dir = tmp.path() / "a" / "b";
  const auto u8 = dir.u8string();
  // u8string may return a string of char8_t, which does not convert to std::string, so the bytes
  // are copied over one by one.
  const std::string path(u8.begin(), u8.end());
  openFolder(path);
  EXPECT_TRUE(std::filesystem::is_directory(dir));
  ASSERT_EQ(ws.fake.shellOpens.size(), 1u);
  EXPECT_EQ(ws.fake.shellOpens[0], path);
}

TEST(UiOps, ListOperationsUseTheirMessages) {
  ScopedFakeWindowSystem ws;
  const Handle list = ws.fake.createWindow(0, "LISTBOX", "", 0, 0, 0, 0, 0, 0, 0);
  listAdd(list, "b");
  // Index 0 puts "a" before the "b" already there, while listAdd appends at the end.
  listInsert(list, 0, "a");
  listAdd(list, "c");
  EXPECT_EQ(ws.fake.windows[list].items, (std::vector<std::string>{"a", "b", "c"}));
  listClear(list);
  EXPECT_TRUE(ws.fake.windows[list].items.empty());
  listAdd(0, "x");
  comboAdd(0, "x");
}

}  // namespace
}  // namespace twk
