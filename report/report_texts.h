#pragma once
// The battery report's texts: each text set holds the Polish, English, German
// and Russian wording side by side; Czech is looked up by the Polish wording in
// one fixed table and falls back to English. Also the small formatting
// helpers every report page shares.
#include <map>
#include <string>
#include <string_view>

#include "services/localized_text.h"

namespace twk {

struct BatteryReportSnapshot;

// One text in four languages; the Polish text is the key of the Czech table.
struct ReportText {
  std::string_view pl, en, de, ru;
};

// The text for a report language: 1 English, 2 German, 3 Russian, 4 Czech
// (through the table), anything else Polish.
std::string reportT(int language, std::string_view pl, std::string_view en, std::string_view de, std::string_view ru);
std::string reportT(int language, const ReportText& text);
// The text in all five languages.
LocalizedText reportTexts(const ReportText& text);
// The Czech text stored under the Polish one, else the English text.
std::string reportCzech(std::string_view pl, std::string_view en);
// The whole Czech table (for its tests).
const std::map<std::string, std::string, std::less<>>& reportCzechTable();

// "pl", "en", "de", "ru" or "cs" by the language number alone.
std::string_view reportLanguageCode(int language);

// "n/a" without the flag; else "%.2f %s", or "%.2f" for a blank unit.
std::string reportNumberWithUnit(bool present, double value, std::string_view unit);
// The contactor row of a snapshot.
std::string reportContactorText(const BatteryReportSnapshot& s);
// "AVAILABLE" or "NO DATA" in the language.
std::string reportDataStatus(bool present, int language);
// Brand is "Tesla", ignoring case and surrounding blanks.
bool isTeslaReport(const BatteryReportSnapshot& s);

inline constexpr std::string_view kReportAbsent = "n/a";

}  // namespace twk
