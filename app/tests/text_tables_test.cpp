/*
 * Checks the interface texts in five languages, which the global uiLanguage selects by number: 0
 * Polish, 1 English, 2 German, 3 Russian, 4 Czech. A text depends on that global at the moment of
 * the call, so each test sets the language first and then asks tr or one of the caption functions.
 * Lists of keys drive the checks for completeness, and tables of literal texts pin the exact
 * wording and plural forms. Numbers outside the range, such as 6 and 9, are expected to read as
 * Polish.
 */
#include "services/text_tables.h"

#include <gtest/gtest.h>

#include <set>
#include <string>
#include <vector>

#include "services/contactor_state_text.h"
#include "services/language.h"

namespace twk {
namespace {

// A key missing here escapes the two tests that walk the whole list. Adding or removing one also
// means changing the count asserted in the first test, which is there to notice an entry lost by
// accident.
const std::vector<std::string> kKeys = {
    "copyright", "lampRed", "lampYellow", "lampGreen", "navDashboard", "navConnection", "navBattery3Y",
    "navBatterySX", "navVitals", "navProcedures", "navAlerts", "navLive", "navCAN", "navSessions", "navInfo",
    "navSettings", "dashboardSubtitle", "dashConnection", "dashBattery3Y", "dashBatterySX", "dashVitals",
    "dashProcedures", "dashAlerts", "dashLive", "dashCAN", "dashSessions", "connectionTitle", "connectionAutoInfo",
    "red", "yellow", "green", "redDesc", "yellowDesc", "greenDesc", "canSpeed", "autoConnect", "repairDriver",
    "busProfile", "vehicleProfile", "disconnect", "reloadMap", "batteryRefresh", "batteryReport", "bmsStart",
    "simulator", "voltageGroups", "batteryPackVoltage", "current", "power", "min", "max", "delta", "temp",
    "bmsStatus", "vitalsTitle", "vitalsInfo", "vitalsRefresh", "vitalsOpenFolder", "saveViewPDF", "proceduresTitle",
    "proceduresInfo", "procedurePlatform", "procedureClearDTC", "procedurePurge3Y", "procedurePurgeSX",
    "procedureFinish", "procedureOpenLogs", "procedureStatus", "alertsTitle", "alertsInfo", "liveTitle", "liveInfo",
    "canTitle", "filterID", "startListen", "stop", "saveCSV", "clear", "sessionsTitle", "sessionsInfo",
    "saveSession", "exportHTML", "openLogs", "openConfig", "usbChecking", "readyPassive", "dashVehicle",
    "dashLegend", "connMonitor", "connPassive", "infoTitle", "infoAboutProgram", "infoInstruction", "infoLicense",
    "settingsTitle", "themeLabel", "smtpReportsTitle", "smtpReportsInfo", "smtpRecipientLabel",
    "smtpSaveRecipient", "smtpPasswordLabel", "smtpSavePassword", "settingsBrightness", "settingsAdmin",
    "settingsBack", "adminPassword", "adminLogin", "adminForgot", "adminNewPassword", "adminChangePassword",
    "adminResetCode", "adminResetPassword", "adminResetApply", "smtpTest", "adminLogout", "themeLight", "themeDark",
};

// For these keys the Czech text must equal the English one. The tests reach them by walking kKeys,
// so a key named only here would be counted but never compared.
const std::set<std::string> kEnglishInCzech = {
    "vehicleProfile", "smtpReportsTitle", "smtpReportsInfo", "smtpPasswordLabel", "smtpSavePassword",
    "settingsBrightness", "settingsAdmin", "settingsBack", "adminPassword", "adminLogin", "adminForgot",
    "adminNewPassword", "adminChangePassword", "adminResetCode", "adminResetPassword", "adminResetApply", "smtpTest",
    "adminLogout"};

class TextTables : public ::testing::Test {
 protected:
  // The language is global to the test program: left at another number, it would change the texts
  // that later tests read.
  void TearDown() override { uiLanguage = 0; }
  // Leaves the language switched after it returns. The text comes back as a string of its own, so
  // two calls for different languages can be compared in one expression, whichever of them runs
  // first.
  static std::string in(int language, const std::string& key) {
    uiLanguage = language;
    return tr(key);
  }
};

TEST_F(TextTables, EveryKeyHasATextInEveryLanguage) {
  // An ASSERT, so a list of the wrong length ends the test before its texts are looked at.
  ASSERT_EQ(kKeys.size(), 117u);
  ASSERT_EQ(kEnglishInCzech.size(), 18u);
  for (const std::string& key : kKeys) {
    std::set<std::string> seen;
    for (int language = 0; language <= 4; ++language) {
      const std::string text = in(language, key);
      EXPECT_FALSE(text.empty()) << key << " " << language;
      // An unknown key comes back as itself, so a text equal to its key means that the table has
      // no entry for it. The check for an empty text alone would not notice that.
      EXPECT_NE(text, key) << key << " " << language;
    }
    const bool english = in(4, key) == in(1, key);
    // Checked in one direction only: a key outside the set may still read the same in Czech and
    // English, and the next test limits how many do.
    if (kEnglishInCzech.count(key)) {
      EXPECT_TRUE(english) << key;
    }
  }
}

TEST_F(TextTables, CzechHasItsOwnWordingOutsideTheAdministratorArea) {
  int ownCzech = 0;
  for (const std::string& key : kKeys) {
    // Of the 117 keys, 18 are left out as English on purpose, so 99 can count here. The limit of
    // 90 leaves room for nine that happen to match.
    if (!kEnglishInCzech.count(key) && in(4, key) != in(1, key)) ++ownCzech;
  }
  // A few words are the same in both ("VITALS", "Stop", "Licence" and the like).
  EXPECT_GE(ownCzech, 90);
}

TEST_F(TextTables, TellingRowsReadAsWritten) {
  struct Row {
    std::string key;
    // The place in the array is the language number, so the order must stay Polish, English,
    // German, Russian, Czech.
    std::array<std::string, 5> texts;
  };
  const Row rows[] = {
      {"lampRed", {"BRAK URZĄDZENIA USB", "NO USB DEVICE", "KEIN USB-GERÄT", "НЕТ USB-УСТРОЙСТВА", "ŽÁDNÉ USB ZAŘÍZENÍ"}},
      {"lampGreen",
       {"PROGRAM + AUTO POŁĄCZONE", "PROGRAM + CAR CONNECTED", "PROGRAMM + FAHRZEUG VERBUNDEN",
        "ПРОГРАММА + АВТО ПОДКЛЮЧЕНЫ", "PROGRAM + VOZIDLO PŘIPOJENO"}},
      {"navDashboard", {"⌂  Pulpit", "⌂  Dashboard", "⌂  Dashboard", "⌂  Панель", "⌂  Přehled"}},
      {"navBattery3Y", {"▣  Bateria HV", "▣  HV Battery", "▣  HV-Batterie", "▣  HV-батарея", "▣  HV baterie"}},
      {"dashBattery3Y", {"BATERIA HV", "HV BATTERY", "HV-BATTERIE", "HV-БАТАРЕЯ", "HV BATERIE"}},
      {"usbChecking",
       {"Sprawdzanie interfejsu USB…", "Checking USB interface…", "USB-Interface wird geprüft…",
        "Проверка USB-интерфейса…", "Kontrola USB rozhraní…"}},
      {"settingsBack", {"← Wróć", "← Back", "← Zurück", "← Назад", "← Back"}},
      {"themeDark", {"Ciemny", "Dark", "Dunkel", "Тёмная", "Tmavý"}},
      {"adminLogin", {"Zaloguj", "Sign in", "Anmelden", "Войти", "Sign in"}},
      {"red", {"CZERWONY", "RED", "ROT", "КРАСНЫЙ", "ČERVENÁ"}},
  };
  for (const Row& row : rows) {
    for (int language = 0; language <= 4; ++language) {
      EXPECT_EQ(in(language, row.key), row.texts[static_cast<std::size_t>(language)]) << row.key << " " << language;
    }
  }
  // No language has the number 9: the text falls back to Polish instead of being empty or the key.
  EXPECT_EQ(in(9, "lampRed"), "BRAK URZĄDZENIA USB");
}

TEST_F(TextTables, NavigationTextsAreSymbolTwoBlanksAndName) {
  const std::pair<std::string, std::string> symbols[] = {
      {"navDashboard", "⌂"}, {"navConnection", "↔"}, {"navBattery3Y", "▣"}, {"navBatterySX", "▣"},
      {"navVitals", "♥"},    {"navProcedures", "▶"}, {"navAlerts", "⚠"},    {"navLive", "≡"},
      {"navCAN", "●"},       {"navSessions", "▤"},   {"navInfo", "ⓘ"},      {"navSettings", "⚙"}};
  for (const auto& [key, symbol] : symbols) {
    for (int language = 0; language <= 4; ++language) {
      const std::string text = in(language, key);
      // rfind with start position 0 can match only at the very beginning, so 0 means "starts with"
      // and a symbol further on gives npos.
      EXPECT_EQ(text.rfind(symbol + "  ", 0), 0u) << key << " " << language;
      // Both sizes count bytes, so a symbol of several bytes does not disturb the comparison. At
      // least one byte of a name must follow the two blanks.
      EXPECT_GT(text.size(), symbol.size() + 2) << key;
    }
  }
}

TEST_F(TextTables, CopyrightIsTwoLinesInEveryLanguage) {
  for (int language = 0; language <= 4; ++language) {
    const std::string text = in(language, "copyright");
    // The break must be a carriage return and a line feed together; a line feed alone would not be
    // found.
    EXPECT_NE(text.find("Tarnwick Diagnostics\r\n"), std::string::npos) << language;
  }
}

// Every workspace but Tesla's shows these keys' texts: they name no Tesla model.
TEST_F(TextTables, TheBatteryEntriesOfEveryMakeNameNoTeslaModel) {
  // The keys themselves carry "3Y" in their names; only the text shown for them counts.
  for (const char* key : {"navBattery3Y", "dashBattery3Y"}) {
    for (int language = 0; language <= 4; ++language) {
      const std::string text = in(language, key);
      EXPECT_EQ(text.find("3/Y"), std::string::npos) << key << " " << language << ": " << text;
    }
  }
}

TEST_F(TextTables, AnUnknownKeyIsShownAsItself) {
  // 7 and -1 are no languages: the key must come back for them as well.
  for (int language : {0, 1, 2, 3, 4, 7, -1}) EXPECT_EQ(in(language, "noSuchKey"), "noSuchKey") << language;
}

// The counts sit where the plural rules part. Polish takes "grupy" for a last digit of 2 to 4 but
// not for 12 or 112, and "grupa" for 1 alone, so 21 is "21 grup". Russian goes by the last digit
// for the singular too, so 21 is "21 группа" but 11 is "11 групп". Czech looks at the whole
// number: 4 is "4 skupiny", 24 is "24 skupin".
TEST_F(TextTables, GroupCountsTakeThePluralOfTheLanguage) {
  struct Case {
    int language, count;
    std::string text;
  };
  // The row with language 9 expects the Polish forms, the same fallback as for the keyed texts.
  const Case cases[] = {
      {0, 1, "1 grupa"},     {0, 2, "2 grupy"},     {0, 22, "22 grupy"},    {0, 24, "24 grupy"},
      {0, 0, "0 grup"},      {0, 5, "5 grup"},      {0, 12, "12 grup"},     {0, 96, "96 grup"},
      {0, 21, "21 grup"},    {0, 112, "112 grup"},  {0, 104, "104 grupy"},  {9, 3, "3 grupy"},
      {1, 1, "1 group"},     {1, 2, "2 groups"},    {1, 0, "0 groups"},     {1, 96, "96 groups"},
      {2, 1, "1 Gruppe"},    {2, 24, "24 Gruppen"}, {2, 0, "0 Gruppen"},
      {3, 1, "1 группа"},    {3, 21, "21 группа"},  {3, 11, "11 групп"},    {3, 2, "2 группы"},
      {3, 24, "24 группы"},  {3, 12, "12 групп"},   {3, 96, "96 групп"},    {3, 0, "0 групп"},
      {4, 1, "1 skupina"},   {4, 4, "4 skupiny"},   {4, 0, "0 skupin"},     {4, 5, "5 skupin"},
      {4, 24, "24 skupin"},
  };
  for (const Case& c : cases) {
    uiLanguage = c.language;
    EXPECT_EQ(localizedGroupsCount(c.count), c.text) << c.language << " " << c.count;
  }
}

TEST_F(TextTables, SectionAndModuleCaptions) {
  const std::array<std::string, 5> sections = {"Sekcja 2", "Section 2", "Sektion 2", "Секция 2", "Sekce 2"};
  const std::array<std::string, 5> modules = {"Moduł 7", "Module 7", "Modul 7", "Модуль 7", "Modul 7"};
  for (int language = 0; language <= 4; ++language) {
    uiLanguage = language;
    // The second argument chooses the word: true gives a section, false a module. The number is
    // shown as passed, not counted from zero.
    EXPECT_EQ(localizedModuleName(2, true), sections[static_cast<std::size_t>(language)]);
    EXPECT_EQ(localizedModuleName(7, false), modules[static_cast<std::size_t>(language)]);
  }
  uiLanguage = 6;
  EXPECT_EQ(localizedModuleName(1, false), "Moduł 1");
}

TEST_F(TextTables, ContactorStates) {
  uiLanguage = 1;
  EXPECT_EQ(teslaBMSContactorStateText(4), "CLOSED");
  // A state number without a name of its own, whether above the known ones or negative, reads as
  // unknown in the language in force.
  EXPECT_EQ(teslaBMSContactorStateText(7), "UNKNOWN");
  EXPECT_EQ(teslaBMSContactorStateText(-1), "UNKNOWN");
  uiLanguage = 4;
  EXPECT_EQ(teslaBMSContactorStateText(7), "NEZNÁMÝ");
  uiLanguage = 0;
  EXPECT_EQ(teslaBMSContactorStateText(5), "SKLEJONE");
}

}  // namespace
}  // namespace twk
