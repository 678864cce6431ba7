/*
 * Compares the report's wording with exact expected text: which language a label comes in, and how
 * numbers, contactor states and data availability are put into words. Languages 0 to 3 take their
 * text from the set itself, while 4 looks the Polish text up in a Czech table and falls back to
 * English. The other language numbers tried here, 5 and -1, give Polish.
 */
#include "report/report_texts.h"

#include <gtest/gtest.h>

#include "report/report_snapshot.h"
#include "report/report_text_sets.h"

namespace twk {
namespace {

TEST(ReportTexts, ChoosesByLanguageWithCzechFromTheTable) {
  struct Case {
    int language;
    ReportText set;
    std::string want;
  };
  const Case cases[] = {
      {0, rt::kOpen, "OTWARTE"},
      {1, rt::kOpen, "OPEN"},
      {2, rt::kOpen, "OFFEN"},
      {3, rt::kOpen, "ОТКРЫТЫ"},
      {4, rt::kOpen, "OTEVŘENO"},
      {4, rt::kNoData, "ŽÁDNÁ DATA"},
      {4, rt::kOdometer, "Nájezd"},
      {4, rt::kEnergyBuffer, "Energetická rezerva"},
      {4, rt::kContactorState, "Stav stykačů"},
      {4, rt::kPageWord, "Strana"},
      {4, rt::kReportWord, "Report"},
      {4, rt::kPage4Title, "DISCLAIMER AND LIMITATIONS"},  // no Czech entry: English
      {4, rt::kSOHSource, "SOH source"},
      {4, rt::kM1NoPlatform, std::string(rt::kM1NoPlatform.en)},
      {4, rt::kCaption, "Report baterie"},
      {4, rt::kNominalFullRemaining, "Nominální energie plného packu"},  // shares the Polish key of page 1
      {5, rt::kOpen, "OTWARTE"},
      {-1, rt::kPage1Title, "RAPORT BATERII HV"},
  };
  for (const auto& c : cases) EXPECT_EQ(reportT(c.language, c.set), c.want) << c.language << " " << c.set.en;
}

TEST(ReportTexts, CzechTableIsKeyedByExactPolishText) {
  // 76 report sets, 9 messages of the printer and the command, and the note of a mailed report.
  EXPECT_EQ(reportCzechTable().size(), 86u);
  // The whole Polish text is the key. A trailing blank or lower case misses the table, and the
  // second argument comes back, so editing a Polish label without its table key turns the Czech
  // report English at that place.
  EXPECT_EQ(reportCzech("OTWARTE", "OPEN"), "OTEVŘENO");
  EXPECT_EQ(reportCzech("OTWARTE ", "OPEN"), "OPEN");
  EXPECT_EQ(reportCzech("otwarte", "OPEN"), "OPEN");
  EXPECT_EQ(reportT(4, rt::kFooterLine), "TARNWICK Diagnostics | Diagnostický report HV baterie");
  EXPECT_EQ(reportT(4, rt::kDocumentTitle), "TARNWICK - Report HV baterie");
}

TEST(ReportTexts, LanguageCodeIgnoresTheTable) {
  // 5 and -1 give "pl", in step with the Polish text reportT returns for them.
  const std::pair<int, std::string> cases[] = {{0, "pl"}, {1, "en"}, {2, "de"}, {3, "ru"}, {4, "cs"}, {5, "pl"}, {-1, "pl"}};
  for (const auto& [lang, code] : cases) EXPECT_EQ(reportLanguageCode(lang), code);
}

TEST(ReportTexts, NumberWithUnit) {
  // The unit is trimmed and then joined with one blank, so an empty or all-blank unit leaves no
  // blank behind the number.
  EXPECT_EQ(reportNumberWithUnit(true, 12.5, " kW "), "12.50 kW");
  EXPECT_EQ(reportNumberWithUnit(true, 12.5, ""), "12.50");
  EXPECT_EQ(reportNumberWithUnit(true, 12.5, "   "), "12.50");
  EXPECT_EQ(reportNumberWithUnit(false, 12.5, "kW"), "n/a");
}

TEST(ReportTexts, ContactorTextByBrandAndState) {
  struct Case {
    std::string brand;
    bool have;
    int state;
    int language;
    std::string want;
  };
  // State names belong to Tesla alone, its name matched without regard to case or outer blanks.
  // NISSAN state 4 therefore stays "state 4", although 4 is CLOSED for Tesla. Tesla states 0 and 7
  // have no name and fall back to the number, and without a status the state is not looked at.
  const Case cases[] = {
      {"Tesla", true, 1, 1, "OPEN"},     {" tesla ", true, 4, 1, "CLOSED"}, {"Tesla", true, 2, 4, "OTEVÍRÁNÍ"},
      {"Tesla", true, 3, 2, "SCHLIESSEN"}, {"Tesla", true, 0, 1, "state 0"}, {"Tesla", true, 7, 0, "stan 7"},
      {"NISSAN", true, 4, 1, "state 4"},  {"NISSAN", true, 7, 2, "Status 7"}, {"NISSAN", true, 7, 3, "состояние 7"},
      {"NISSAN", true, 7, 4, "stav 7"},   {"Tesla", false, 4, 1, "n/a"},
  };
  for (const auto& c : cases) {
    BatteryReportSnapshot s;
    s.Brand = c.brand;
    s.HaveStatus = c.have;
    s.ContactorState = c.state;
    s.Language = c.language;
    EXPECT_EQ(reportContactorText(s), c.want) << c.brand << " " << c.state;
  }
}

TEST(ReportTexts, DataStatus) {
  EXPECT_EQ(reportDataStatus(true, 1), "AVAILABLE");
  EXPECT_EQ(reportDataStatus(false, 1), "NO DATA");
  EXPECT_EQ(reportDataStatus(true, 0), "DOSTĘPNE");
  EXPECT_EQ(reportDataStatus(false, 4), "ŽÁDNÁ DATA");
}

}  // namespace
}  // namespace twk
