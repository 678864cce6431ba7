/*
 * Picks the battery report's wording for a language number and formats the small values its pages
 * share. Text lookups end in one switch: numbers 1 to 3 return a wording carried by the text set
 * itself, 4 goes through a Czech map keyed by the Polish wording, and any other number gives
 * Polish. That map is built on first use and only read afterwards, so a Polish wording is both
 * output text and lookup key. The contactor and data-status helpers choose a text set first and
 * then take the same switch.
 */
#include "report/report_texts.h"

#include <fmt/format.h>

#include "common/text.h"
#include "report/report_snapshot.h"
#include "report/report_text_sets.h"

namespace twk {
namespace {

using CzechTable = std::map<std::string, std::string, std::less<>>;

// Builds the map from Polish wording to Czech wording. A text set that is not listed here still
// works in Czech, but shows its English wording through the fallback in reportCzech.
CzechTable buildCzechTable() {
  using namespace rt;
  // Each entry points at a text set instead of repeating its Polish text, so a changed Polish
  // wording takes its map key along. The Czech texts must be matched to the set by hand, since
  // nothing here checks that the two sides mean the same.
  const std::pair<const ReportText*, std::string_view> entries[] = {
      {&kDocumentTitle, "TARNWICK - Report HV baterie"},
      {&kReportWord, "Report"},
      {&kPageWord, "Strana"},
      {&kFooterLine, "TARNWICK Diagnostics | Diagnostický report HV baterie"},
      {&kPage1Title, "REPORT HV BATERIE"},
      {&kPage2Title, "TECHNICKÁ DATA BATERIE"},
      {&kPage3Title, "DIAGRAM NAPĚTÍ SKUPIN / ČLÁNKŮ"},
      {&kVehicle, "VOZIDLO"},
      {&kResult, "VÝSLEDEK"},
      {&kRetention, "RETENCE"},
      {&kChecks, "KONTROLY"},
      {&kAssessment, "HODNOCENÍ"},
      {&kEnergy, "ENERGIE"},
      {&kThermal, "TEPLOTY"},
      {&kVoltages, "NAPĚTÍ"},
      {&kAlerts, "VÝSTRAHY"},
      {&kMethod, "METODA"},
      {&kNotice, "UPOZORNĚNÍ"},
      {&kStatistics, "STATISTIKY"},
      {&kSource, "ZDROJ"},
      {&kDisclaimer, "UPOZORNĚNÍ K ODPOVĚDNOSTI"},
      {&kTestRequired, "VYŽADUJE TEST"},
      {&kAvailable, "DOSTUPNÉ"},
      {&kNoData, "ŽÁDNÁ DATA"},
      {&kOpen, "OTEVŘENO"},
      {&kOpening, "OTEVÍRÁNÍ"},
      {&kClosing, "ZAVÍRÁNÍ"},
      {&kClosed, "ZAVŘENO"},
      {&kStateWord, "stav"},
      {&kRetentionVsBOL, "Retence energie vůči BOL"},
      {&kReadoutScope, "Rozsah čtení"},
      // Page 1.
      {&kMakeModel, "Značka / model"},
      {&kPlatform, "Platforma"},
      {&kOdometer, "Nájezd"},
      {&kInterface, "Rozhraní"},
      {&kPlatformSource, "Zdroj platformy"},
      {&kBeginningOfLife, "Začátek životnosti (BOL)"},
      {&kNominalFullPack, "Nominální energie plného packu"},  // also the page-2 row of the same Polish text
      {&kDegradation, "Vypočtená degradace"},
      {&kFullPackEnergy, "Energie plného packu"},
      {&kInitialBOL, "Počáteční hodnota BOL"},
      {&kBMSCommunication, "Komunikace BMS / platforma"},
      {&kEnergyData, "Energetická data"},
      {&kThermalData, "Teplotní data"},
      {&kGroupVoltages, "Napětí skupin"},
      {&kDecodedAlerts, "Dekódované aktivní výstrahy"},
      // Page 2.
      {&kBOLPackEnergy, "Energie packu na začátku životnosti"},
      {&kNominalRemaining, "Zbývající nominální energie"},
      {&kExpectedRemaining, "Zbývající očekávaná energie"},
      {&kIdealRemaining, "Zbývající ideální energie"},
      {&kEnergyBuffer, "Energetická rezerva"},
      {&kPackVoltage, "Napětí packu"},
      {&kPackCurrent, "Proud packu"},
      {&kPower, "Okamžitý výkon"},
      {&kPackMass, "Hmotnost packu"},
      {&kContactorState, "Stav stykačů"},
      {&kMinTemperature, "Minimální teplota"},
      {&kMaxTemperature, "Maximální teplota"},
      {&kDetectedGroups, "Zjištěné skupiny"},
      {&kGroupsWithVoltage, "Skupiny s napětím"},
      {&kMinVoltage, "Minimální napětí"},
      {&kMaxVoltage, "Maximální napětí"},
      {&kAlertsDTCs, "Dekódované aktivní výstrahy / DTC"},
      {&kDataClassification, "Klasifikace dat"},
      // Page 3.
      {&kVoltageMatrix, "Matice napětí načtená z BMS"},
      {&kReadGroups, "Načtené skupiny"},
      // Notes.
      {&kGeneralFootnote, "* ENERGY SOH je vypočtená hodnota, nikoli parametr homologovaný výrobcem."},
      {&kRetentionSubline, "Ukazatel Tarnwick Diagnostics vypočtený z dat hlášených BMS."},
      {&kReadoutScopeNote,
       "Report popisuje data dostupná v okamžiku diagnostiky. Hodnoty načtené z BMS jsou zobrazeny bez doplňování "
       "chybějících polí odhady. Parametry označené n/a nebyly dostupné nebo je nebylo možné spolehlivě dekódovat."},
      {&kClassificationLegend,
       "ODEČET BMS - hodnota hlášená vozidlem. VYPOČTENO - hodnota vypočtená Tarnwick Diagnostics. N/A - žádný "
       "spolehlivý odečet. ENERGY SOH = Nominal Full Pack Energy Remaining / Beginning of Life Pack Energy × 100."},
      {&kNoAlertsNote, "Aktuální mapa signálů nedekódovala žádné aktivní výstrahy, nebo chybí data."},
      {&kNoticeNote,
       "Report není zárukou budoucí životnosti baterie, potvrzením absence mechanického poškození ani certifikátem "
       "výrobce vozidla. Závady, které nejsou patrné z dostupných diagnostických dat, mohou zůstat neodhaleny."},
      {&kLayoutNote,
       "Rozvržení ukazuje skutečný počet skupin zjištěných v aktuálním vozidle; chybějící odečty jsou označeny n/a."},
      {&kNoGroupsNote, "Žádná dekódovaná napětí skupin."},
      {&kLocalSourceNote,
       "Soubor byl vytvořen lokálně programem Tarnwick Diagnostics z aktuálního snapshotu BMS. Report neodesílá data "
       "vozidla externím službám. ID reportu: "},
      {&kLocalMailedSourceNote,
       "Soubor byl vytvořen lokálně programem Tarnwick Diagnostics z aktuálního snapshotu BMS. Kopie PDF reportu se "
       "odesílá e-mailem nastavenému příjemci reportů. ID reportu: "},
      {&kDisclaimerNote,
       "Data, hodnoty a závěry tohoto reportu mají pouze orientační a informativní charakter. Pocházejí z "
       "diagnostických dat dostupných v okamžiku měření a mohou záviset na stavu vozidla, teplotě, stavu nabití, verzi "
       "softwaru řídicích jednotek, způsobu komunikace s BMS a rozsahu dat, která výrobce zpřístupňuje. Report není "
       "znaleckým posudkem, technickým hodnocením, certifikátem výrobce, zárukou stavu nebo životnosti ani příslibem "
       "budoucích parametrů. Report ani jeho data nesmějí být jediným podkladem pro záruční, reklamační, odškodňovací "
       "nároky, nároky související s prodejem ani pro jiné nároky či právní rozhodnutí. Závazné posouzení vyžaduje "
       "další ověření kvalifikovaným servisem nebo znalcem."},
      // The printer and the report command.
      {&kPrintTimeout, "prohlížeč nevytvořil soubor PDF v požadovaném čase"},
      {&kCaption, "Report baterie"},
      {&kM2NotEnoughData,
       "Pro vytvoření reportu není k dispozici dostatek dat BMS. Nejprve načtěte data baterie."},
      {&kM3WriteFailed, "Nelze uložit pracovní soubor reportu:\r\n"},
      {&kM4Generating, "Generování PDF reportu baterie…"},
      {&kM5Saved, "PDF report baterie byl uložen: "},
      {&kM6SavedBox, "PDF report byl uložen:\r\n"},
      {&kM11NoBrowser, "Edge/Chrome nebyl nalezen. HTML report byl uložen: "},
      {&kM12NoBrowserBox,
       "Pro automatické vytvoření PDF nebyl nalezen Microsoft Edge, Chrome ani Chromium. HTML report byl uložen:\r\n"},
  };
  CzechTable table;
  // emplace keeps the first entry for a key. When two listed sets share one Polish wording, the
  // earlier line decides the Czech text for both, so the order of the list matters for such pairs.
  // Key and value are copied into strings the map owns.
  for (const auto& [set, czech] : entries) table.emplace(std::string(set->pl), std::string(czech));
  return table;
}

}  // namespace

// The function-local static is built once, on the first call, even if several threads arrive
// together. Later calls return the same map, so references to it stay valid while the program
// runs.
const CzechTable& reportCzechTable() {
  static const CzechTable table = buildCzechTable();
  return table;
}

// The match is exact, byte for byte: a Polish text with a different case or one extra blank is not
// found and yields the English text instead. A miss is not reported in any way.
std::string reportCzech(std::string_view pl, std::string_view en) {
  const auto& table = reportCzechTable();
  // The map's std::less<> comparator lets find take the string_view directly, without building a
  // temporary string for the key.
  const auto it = table.find(pl);
  return it != table.end() ? it->second : std::string(en);
}

// In case 4 two arguments work together: pl is the key and en the fallback, while de and ru are
// ignored. With the wordings of kVehicle, language 4 gives "VOZIDLO"; 0, 7 or -1 all give the
// Polish text.
std::string reportT(int language, std::string_view pl, std::string_view en, std::string_view de, std::string_view ru) {
  switch (language) {
    case 1: return std::string(en);
    case 2: return std::string(de);
    case 3: return std::string(ru);
    case 4: return reportCzech(pl, en);
    default: return std::string(pl);
  }
}

std::string reportT(int language, const ReportText& text) { return reportT(language, text.pl, text.en, text.de, text.ru); }

// The argument order is the language numbering, 0 to 4. Number 0 has no case of its own and
// reaches Polish through the default branch.
LocalizedText reportTexts(const ReportText& text) {
  return LocalizedText(reportT(0, text), reportT(1, text), reportT(2, text), reportT(3, text), reportT(4, text));
}

// Uses the same numbering and the same Polish default as reportT; a language added to one must be
// added to the other, or the code would disagree with the wording. "cs" is returned even where a
// Czech text fell back to English.
std::string_view reportLanguageCode(int language) {
  switch (language) {
    case 1: return "en";
    case 2: return "de";
    case 3: return "ru";
    case 4: return "cs";
    default: return "pl";
  }
}

// Only the flag tells absence, so a present 0 prints as "0.00" and an absent value is never looked
// at. For example, 75.456 with " kWh " gives "75.46 kWh", and 3.5 with a unit of blanks gives
// "3.50" without a trailing blank.
std::string reportNumberWithUnit(bool present, double value, std::string_view unit) {
  if (!present) return std::string(kReportAbsent);
  const std::string_view u = trimSpace(unit);
  if (u.empty()) return fmt::format("{:.2f}", value);
  return fmt::format("{:.2f} {}", value, u);
}

bool isTeslaReport(const BatteryReportSnapshot& s) { return equalsIgnoreCase(trimSpace(s.Brand), "Tesla"); }

// The state numbers have names only for Tesla, so the brand is checked before the switch. In
// Czech, state 4 reads "ZAVŘENO" for a Tesla and "stav 4" for another make.
std::string reportContactorText(const BatteryReportSnapshot& s) {
  if (!s.HaveStatus) return std::string(kReportAbsent);
  if (isTeslaReport(s)) {
    switch (s.ContactorState) {
      case 1: return reportT(s.Language, rt::kOpen);
      case 2: return reportT(s.Language, rt::kOpening);
      case 3: return reportT(s.Language, rt::kClosing);
      case 4: return reportT(s.Language, rt::kClosed);
      default: break;
    }
  }
  // Reached by other makes and also by Tesla states outside 1 to 4, so an unknown state still
  // shows its number instead of a wrong name.
  return fmt::format("{} {}", reportT(s.Language, rt::kStateWord), s.ContactorState);
}

std::string reportDataStatus(bool present, int language) {
  return reportT(language, present ? rt::kAvailable : rt::kNoData);
}

}  // namespace twk
